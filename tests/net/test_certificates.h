// Certificates made at run time for the tests: a test certificate authority
// and server identities it signs, or self-signed ones.
#ifndef OMBRITH_TESTS_NET_TEST_CERTIFICATES_H
#define OMBRITH_TESTS_NET_TEST_CERTIFICATES_H

#include <openssl/ssl.h>
#include <string>

#include "test_support.h"

class test_certificate_authority {
public:
  test_certificate_authority();
  ~test_certificate_authority();
  test_certificate_authority(const test_certificate_authority &) = delete;
  test_certificate_authority &operator=(const test_certificate_authority &) = delete;

  bool ok() const { return key_ && certificate_; }
  // The authority's certificate as a PEM file, to install as trusted.
  const std::string &ca_file() const { return ca_file_; }

  // A new key and a certificate for it with these subjectAltNames (for
  // example "DNS:localhost"), signed by this authority or, with
  // self_signed, by the key itself. The caller frees both.
  bool issue(const char *alt_names, bool self_signed, X509 **certificate, EVP_PKEY **key) const;
  // The same, written as a demo server identity into state_dir.
  bool issue_server_identity(const std::string &state_dir, const char *alt_names, bool self_signed) const;
  // The same, as a server context.
  SSL_CTX *server_context(const char *alt_names, bool self_signed) const;

private:
  temp_dir dir_;
  EVP_PKEY *key_;
  X509 *certificate_;
  std::string ca_file_;
};

#endif
