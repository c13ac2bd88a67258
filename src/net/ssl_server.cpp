/*
 * Makes TLS server identities and builds server contexts from them. vesk_ssl_make_key and
 * vesk_ssl_make_certificate produce a key and a signed X.509 v3 certificate.
 * vesk_ssl_make_server_context binds such a pair to a new context that uses the client's cipher
 * list and Diffie-Hellman callback from ssl_context. vesk_ssl_load_or_make_server_identity reads a
 * key-then-certificate PEM file, or, when the file is absent, makes a self-signed pair and saves
 * it through vesk_ssl_write_pem_file. Failures are reported by draining the library's error queue
 * into text, so the context and identity makers clear that queue before they start.
 */
#include "net/ssl_server.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "config/safe_file_save.h"
#include "net/ssl_context.h"

namespace {

// Takes the oldest queued library error and drops the rest, so it must run right after the call
// that failed.
std::string take_error_text()
{
  char text[256];
  vesk_ssl_take_error_text(text, sizeof(text));
  return text;
}

// Adds one extension written in OpenSSL's configuration syntax, such as "CA:FALSE" or
// "keyid:always". The issuer is the given issuer, or the certificate itself when issuer is null,
// so that authorityKeyIdentifier can find the signer's key identifier. For a self-signed
// certificate that identifier is the subjectKeyIdentifier added just before.
bool add_extension(X509 *certificate, X509 *issuer, int nid, const char *value)
{
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer ? issuer : certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension)
    return false;
  bool ok = X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return ok;
}

} // namespace

// The caller owns the new key and frees it with EVP_PKEY_free.
EVP_PKEY *vesk_ssl_make_key(bool ec)
{
  return ec ? EVP_EC_gen("P-256") : EVP_RSA_gen(2048);
}

X509 *vesk_ssl_make_certificate(EVP_PKEY *key, const char *common_name, const char *alt_names, X509 *issuer,
                                EVP_PKEY *issuer_key, bool is_ca, int days)
{
  // The issuer and its key come as a pair: both null means self-signed, and one given without the
  // other is refused.
  if (!key || !common_name || (issuer == nullptr) != (issuer_key == nullptr))
    return nullptr;
  X509 *certificate = X509_new();
  if (!certificate)
    return nullptr;
  // Version value 2 means X.509 v3, which the extensions below need.
  bool ok = X509_set_version(certificate, 2) == 1;
  unsigned char serial[16];
  // The serial is 16 random bytes read as one big-endian number; if RAND_bytes fails, no
  // certificate is made.
  if (ok && RAND_bytes(serial, sizeof(serial)) == 1) {
    serial[0] &= 0x7f; // keep the serial number positive
    BIGNUM *number = BN_bin2bn(serial, sizeof(serial), nullptr);
    ok = number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
  } else {
    ok = false;
  }
  // Validity starts 24 hours back, so peers whose clocks lag by up to a day still accept it; with
  // days = 365, notAfter lies 31,536,000 seconds after now.
  ok = ok && X509_gmtime_adj(X509_getm_notBefore(certificate), -24L * 3600) &&
       X509_gmtime_adj(X509_getm_notAfter(certificate), (long)days * 24 * 3600) &&
       X509_set_pubkey(certificate, key) == 1;
  X509_NAME *name = X509_get_subject_name(certificate);
  // The subject is a fixed organisation entry plus CN=common_name; a self-signed certificate names
  // its own subject as issuer.
  ok = ok && name &&
       X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, (const unsigned char *)"Ombrith", -1, -1, 0) == 1 &&
       X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char *)common_name, -1, -1, 0) == 1 &&
       X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : name) == 1;
  // Order matters: the subject key identifier must exist before authorityKeyIdentifier with
  // keyid:always, which copies an identifier from the issuer (the certificate itself when
  // self-signed) and fails when there is none.
  ok = ok && add_extension(certificate, issuer, NID_basic_constraints, is_ca ? "critical,CA:TRUE" : "CA:FALSE") &&
       add_extension(certificate, issuer, NID_subject_key_identifier, "hash") &&
       add_extension(certificate, issuer, NID_authority_key_identifier, "keyid:always");
  // Only a certificate authority gets key usage, restricted to signing certificates, revocation
  // lists and data.
  if (ok && is_ca)
    ok = add_extension(certificate, issuer, NID_key_usage, "critical,keyCertSign,cRLSign,digitalSignature");
  // An empty alt_names string is treated like null.
  if (ok && alt_names && *alt_names)
    ok = add_extension(certificate, issuer, NID_subject_alt_name, alt_names);
  // Signed with SHA-256 by the issuer's key, or by the certificate's own key when self-signed. Any
  // earlier failure skips signing and frees the certificate.
  ok = ok && X509_sign(certificate, issuer_key ? issuer_key : key, EVP_sha256()) > 0;
  if (!ok) {
    X509_free(certificate);
    return nullptr;
  }
  return certificate;
}

SSL_CTX *vesk_ssl_make_server_context(X509 *certificate, EVP_PKEY *key, char *error, int error_size)
{
  ERR_clear_error();
  SSL_CTX *context = SSL_CTX_new(TLS_method());
  // SSL_CTX_check_private_key refuses a key that does not match the certificate, and the chain
  // stops at the first failing step.
  bool ok = context && certificate && key && SSL_CTX_use_certificate(context, certificate) == 1 &&
            SSL_CTX_use_PrivateKey(context, key) == 1 && SSL_CTX_check_private_key(context) == 1 &&
            SSL_CTX_set_cipher_list(context, global_ssl_cipher_parms) == 1;
  if (!ok) {
    if (error && error_size > 0)
      vesk_ssl_take_error_text(error, error_size);
    SSL_CTX_free(context);
    return nullptr;
  }
  SSL_CTX_set_options(context, SSL_OP_NO_SSLv3);
  // The same mode as the client context: unwritten data may be offered again from a moved buffer.
  // The callback sizes DHE groups to the certificate.
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  vesk_ssl_install_dh_callback(context);
  return context;
}

SSL_CTX *vesk_ssl_make_self_signed_server_context(const char *common_name, char *error, int error_size)
{
  // A null or empty name becomes "localhost".
  if (!common_name || !*common_name)
    common_name = "localhost";
  ERR_clear_error();
  EVP_PKEY *key = vesk_ssl_make_key();
  X509 *certificate = key ? vesk_ssl_make_certificate(key, common_name, nullptr, nullptr, nullptr, false, 365) : nullptr;
  SSL_CTX *context = nullptr;
  if (certificate)
    context = vesk_ssl_make_server_context(certificate, key, error, error_size);
  else if (error && error_size > 0)
    vesk_ssl_take_error_text(error, error_size);
  // The context holds its own references to the certificate and key, so the local ones are dropped
  // on every path; both free calls accept null.
  X509_free(certificate);
  EVP_PKEY_free(key);
  return context;
}

int vesk_ssl_write_pem_file(const std::string &path, EVP_PKEY *key, X509 *certificate, bool private_file,
                            std::string *error)
{
  vesk_safe_file_save save(path.c_str());
  FILE *f = save.open();
  if (!f) {
    if (error)
      *error = std::string("cannot write ") + path + ": " + save.error_text();
    return 0;
  }
  // The key never sits in a file that others may read, not even briefly.
  if (private_file && fchmod(fileno(f), 0600) != 0) {
    if (error)
      *error = std::string("cannot protect ") + path + ": " + std::strerror(errno);
    return 0;
  }
  // Key first, then certificate, the order the loader reads them in. A null key or certificate is
  // skipped, so a file may hold just one of them.
  bool ok = (!key || PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1) &&
            (!certificate || PEM_write_X509(f, certificate) == 1);
  if (!ok) {
    if (error)
      *error = std::string("cannot write ") + path + ": " + take_error_text();
    return 0;
  }
  // Only a fully written file is committed; the early returns above never reach this call.
  if (!save.commit()) {
    if (error)
      *error = std::string("cannot write ") + path + ": " + save.error_text();
    return 0;
  }
  return 1;
}

// The outputs are cleared first, so a caller sees nulls after any failure.
int vesk_ssl_load_or_make_server_identity(const std::string &path, const char *common_name, const char *alt_names,
                                          X509 **certificate, EVP_PKEY **key, bool *made, std::string *error)
{
  *certificate = nullptr;
  *key = nullptr;
  *made = false;
  ERR_clear_error();
  FILE *f = std::fopen(path.c_str(), "r");
  if (f) {
    EVP_PKEY *loaded_key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    // The certificate is read from where the key ended, matching the written order; a missing key
    // skips this read.
    X509 *loaded_certificate = loaded_key ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
    std::fclose(f);
    // A file that exists but is unusable stops here and is never replaced, so a damaged identity
    // is not silently swapped for a new one.
    if (!loaded_key || !loaded_certificate || X509_check_private_key(loaded_certificate, loaded_key) != 1) {
      if (error)
        *error = path + " holds no usable private key and certificate (" + take_error_text() +
                 "); move it away to make a new one";
      EVP_PKEY_free(loaded_key);
      X509_free(loaded_certificate);
      return 0;
    }
    *certificate = loaded_certificate;
    *key = loaded_key;
    return 1;
  }
  // errno still holds fopen's failure: only a missing file leads to a new identity, and other
  // errors such as permissions are reported.
  if (errno != ENOENT) {
    if (error)
      *error = "cannot read " + path + ": " + std::strerror(errno);
    return 0;
  }
  EVP_PKEY *new_key = vesk_ssl_make_key();
  X509 *new_certificate =
      new_key ? vesk_ssl_make_certificate(new_key, common_name, alt_names, nullptr, nullptr, false, 3650) : nullptr;
  if (!new_certificate) {
    if (error)
      *error = "cannot make a certificate: " + take_error_text();
    EVP_PKEY_free(new_key);
    return 0;
  }
  // Written with mode 0600 because it holds the private key. On failure the writer has already
  // filled *error, and both objects are freed here.
  if (!vesk_ssl_write_pem_file(path, new_key, new_certificate, true, error)) {
    EVP_PKEY_free(new_key);
    X509_free(new_certificate);
    return 0;
  }
  *certificate = new_certificate;
  *key = new_key;
  *made = true;
  return 1;
}
