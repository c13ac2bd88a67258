// The server side of TLS, for the local demo server and for tests that need
// a TLS peer: certificates made at run time, a server identity (key and
// certificate) kept in one file, and server contexts.
#ifndef OMBRITH_NET_SSL_SERVER_H
#define OMBRITH_NET_SSL_SERVER_H

#include <string>

#include <openssl/ssl.h>

// A new key: RSA-2048, or a P-256 elliptic-curve key when `ec` is set
// (much faster to make). Null on failure.
EVP_PKEY *vesk_ssl_make_key(bool ec = false);

// A certificate for `key` named common_name, valid from a day ago for
// `days` days. alt_names, when given, becomes its subjectAltName (for
// example "DNS:localhost,IP:127.0.0.1"). It is signed by issuer_key and
// names issuer as its issuer; with both null it is self-signed. is_ca makes
// it a certificate authority that may sign others. Null on failure.
X509 *vesk_ssl_make_certificate(EVP_PKEY *key, const char *common_name, const char *alt_names, X509 *issuer,
                                EVP_PKEY *issuer_key, bool is_ca, int days);

// A new server context (general method, the client's cipher list, the
// Diffie-Hellman groups, partial writes allowed) presenting the
// certificate, with the key. Null on failure, with the library's error text
// in `error` when given.
SSL_CTX *vesk_ssl_make_server_context(X509 *certificate, EVP_PKEY *key, char *error = nullptr, int error_size = 0);

// A server context presenting a fresh self-signed RSA-2048 certificate for
// common_name, valid from a day ago for a year, made in memory only.
SSL_CTX *vesk_ssl_make_self_signed_server_context(const char *common_name, char *error = nullptr,
                                                  int error_size = 0);

// A server identity kept in one PEM file (the private key, then the
// certificate; mode 0600). When the file exists its key and certificate are
// loaded; a file that cannot be used is an error and is never replaced.
// When it does not exist, a self-signed certificate for common_name (with
// alt_names) valid for ten years is made and saved atomically, and *made is
// set. 1 on success with both returned (the caller frees them); 0 with the
// reason in *error.
int vesk_ssl_load_or_make_server_identity(const std::string &path, const char *common_name, const char *alt_names,
                                          X509 **certificate, EVP_PKEY **key, bool *made, std::string *error);

// Writes a key and/or a certificate (either may be null) as PEM into a new
// file at path, replacing it atomically; `private_file` gives it mode 0600.
// 1 on success, 0 with the reason in *error.
int vesk_ssl_write_pem_file(const std::string &path, EVP_PKEY *key, X509 *certificate, bool private_file,
                            std::string *error);

#endif
