// A TLS listener on 127.0.0.1 with a fresh self-signed certificate, which
// nothing trusts: it only shakes hands (or fails to) with each client.
#pragma once

#include <string>
#include <thread>

namespace kalverin::testing {

class FakeTlsPeer {
 public:
  FakeTlsPeer();
  ~FakeTlsPeer();
  FakeTlsPeer(const FakeTlsPeer&) = delete;
  FakeTlsPeer& operator=(const FakeTlsPeer&) = delete;

  std::string baseUrl() const;

 private:
  void acceptLoop();

  struct Tls;
  Tls* tls_;
  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
};

}  // namespace kalverin::testing
