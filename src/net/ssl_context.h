// The process-wide TLS context of the client, the cipher list it uses, and
// the cached Diffie-Hellman groups a server side hands out for DHE key
// exchange.
#ifndef OMBRITH_NET_SSL_CONTEXT_H
#define OMBRITH_NET_SSL_CONTEXT_H

#include <string>

#include <openssl/evp.h>
#include <openssl/ssl.h>

extern SSL_CTX *global_ssl_context;
extern const char *global_ssl_cipher_parms;

// Initialises the library and creates global_ssl_context (once; later calls
// return 1 at once). 1 on success, 0 on failure (the library's error text is
// notified).
int vesk_ssl_startup();

// The built-in group of `keylength` bits (512, 768, 1024, 1536, 2048, 3072
// or 4096; generator 2), built on first use and kept for the life of the
// process; null for any other length. The result is borrowed: callers that
// hand it to the library take their own reference. `ssl` may be null.
EVP_PKEY *get_tmp_dh_callback(SSL *ssl, int is_export, int keylength);

// Makes a context choose a temporary Diffie-Hellman group per connection,
// sized to the strength of the certificate it presents. Only a server side
// ever uses it; on a client context it is inert.
void vesk_ssl_install_dh_callback(SSL_CTX *context);

// Replaces the trust store of global_ssl_context, against which server
// certificates are verified: the certificates in ca_file and/or the hashed
// directory ca_dir, or, with both null, OpenSSL's default store (the one
// vesk_ssl_startup sets up: the system's, or what SSL_CERT_FILE and
// SSL_CERT_DIR name). 1 on success; 0 keeps the old store.
int vesk_ssl_set_trust_locations(const char *ca_file, const char *ca_dir);

// SHA-256 of the certificate's public key (its DER SubjectPublicKeyInfo, as
// `openssl pkey -pubin -outform der` writes it). 1 on success.
enum { VESK_KEY_FINGERPRINT_SIZE = 32 };
int vesk_ssl_public_key_fingerprint(X509 *certificate, unsigned char out[VESK_KEY_FINGERPRINT_SIZE]);
// The fingerprint for people: "SHA256:" and the bytes as upper-case hex
// pairs joined by colons.
std::string vesk_format_key_fingerprint(const unsigned char fingerprint[VESK_KEY_FINGERPRINT_SIZE]);

// Takes the oldest error off the library's error queue (and drops the rest)
// and writes its text into `out`; "no error text" when the queue is empty.
void vesk_ssl_take_error_text(char *out, int size);

#endif
