// A TLS listener on 127.0.0.1 with a fresh self-signed certificate, which
// nothing trusts: it only shakes hands (or fails to) with each client.
#pragma once

#include <string>
#include <thread>

#include "loopback_listener.h"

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
  LoopbackListener listener_{4, "the fake TLS peer"};
  std::thread acceptor_;
};

}  // namespace kalverin::testing
