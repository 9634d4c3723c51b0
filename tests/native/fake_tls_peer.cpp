/*
 * Shakes hands over TLS with one client at a time and then hangs up, never reading a request. The
 * key, certificate and context are made before the accepting thread starts and freed after it has
 * ended, since its loop uses the context.
 */
#include "fake_tls_peer.h"

#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

namespace kalverin::testing {

struct FakeTlsPeer::Tls {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());

  Tls() {
    // Versions count from zero, so 2 means X.509 version 3.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, which makes it self-signed; the name must be filled in
    // first, as it is copied.
    X509_set_issuer_name(certificate, name);
    if (!X509_sign(certificate, key, EVP_sha256()) || SSL_CTX_use_certificate(context, certificate) != 1 ||
        SSL_CTX_use_PrivateKey(context, key) != 1)
      throw std::runtime_error("the fake TLS peer has no certificate");
  }
  ~Tls() {
    SSL_CTX_free(context);
    X509_free(certificate);
    EVP_PKEY_free(key);
  }
};

FakeTlsPeer::FakeTlsPeer() : tls_(new Tls) { acceptor_ = std::thread([this] { acceptLoop(); }); }

FakeTlsPeer::~FakeTlsPeer() {
  // Stopping makes accept give a negative descriptor, which ends the loop and lets the join
  // return.
  listener_.stop();
  acceptor_.join();
  delete tls_;
}

std::string FakeTlsPeer::baseUrl() const { return "https://127.0.0.1:" + std::to_string(listener_.port()); }

void FakeTlsPeer::acceptLoop() {
  for (int fd; (fd = listener_.accept()) >= 0;) {
    SSL* ssl = SSL_new(tls_->context);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) SSL_shutdown(ssl);
    SSL_free(ssl);
    ::close(fd);
  }
}

}  // namespace kalverin::testing
