/*
 * Builds a throwaway certificate authority for the tests. The constructor makes a key and a
 * certificate, and writes the certificate to ca.pem in a temporary directory. issue() makes a new
 * key and a certificate for it, signed by that authority or by the new key itself.
 * issue_server_identity() writes that pair as a PEM file, and server_context() turns it into an
 * SSL context; both free their copies afterwards.
 */
#include "test_certificates.h"

#include "../../tools/demo_server/tls_server.h"
#include "net/ssl_server.h"

// The pointers start null so the destructor can pass them to the OpenSSL free calls even if
// creation fails.
test_certificate_authority::test_certificate_authority() : key_(nullptr), certificate_(nullptr)
{
  key_ = vesk_ssl_make_key(true);
  if (key_)
    certificate_ = vesk_ssl_make_certificate(key_, "Ombrith Test Authority", nullptr, nullptr, nullptr, true, 30);
  ca_file_ = dir_.file("ca.pem");
  // If ca.pem cannot be written, the certificate is dropped so that ok() reports false.
  if (certificate_ && !vesk_ssl_write_pem_file(ca_file_, nullptr, certificate_, false, nullptr)) {
    X509_free(certificate_);
    certificate_ = nullptr;
  }
}

test_certificate_authority::~test_certificate_authority()
{
  X509_free(certificate_);
  EVP_PKEY_free(key_);
}

bool test_certificate_authority::issue(const char *alt_names, bool self_signed, X509 **certificate,
                                       EVP_PKEY **key) const
{
  *key = vesk_ssl_make_key(true);
  *certificate = *key ? vesk_ssl_make_certificate(*key, "test server", alt_names, self_signed ? nullptr : certificate_,
                                                  self_signed ? nullptr : key_, false, 30)
                      : nullptr;
  // On failure the key is freed and nulled, so the caller gets two nulls and has nothing to free.
  if (!*certificate) {
    EVP_PKEY_free(*key);
    *key = nullptr;
    return false;
  }
  return true;
}

bool test_certificate_authority::issue_server_identity(const std::string &state_dir, const char *alt_names,
                                                       bool self_signed) const
{
  X509 *certificate = nullptr;
  EVP_PKEY *key = nullptr;
  if (!issue(alt_names, self_signed, &certificate, &key))
    return false;
  bool ok = vesk_ssl_write_pem_file(state_dir + "/" + demo_identity_file_name, key, certificate, true, nullptr);
  // The certificate and key are freed whether or not the write succeeded.
  X509_free(certificate);
  EVP_PKEY_free(key);
  return ok;
}

SSL_CTX *test_certificate_authority::server_context(const char *alt_names, bool self_signed) const
{
  X509 *certificate = nullptr;
  EVP_PKEY *key = nullptr;
  if (!issue(alt_names, self_signed, &certificate, &key))
    return nullptr;
  SSL_CTX *context = vesk_ssl_make_server_context(certificate, key);
  X509_free(certificate);
  EVP_PKEY_free(key);
  return context;
}
