// A TCP socket listening on 127.0.0.1 at a port the system picks, for fake peers in tests.
#pragma once

#include <string>

namespace kalverin::testing {

class LoopbackListener {
 public:
  // `owner` names the fake peer in the error thrown when the socket cannot listen.
  LoopbackListener(int backlog, const std::string& owner);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int port() const { return port_; }
  // The next connection's socket, or -1 once stop() was called.
  int accept() const;
  // Wakes a waiting accept() and makes every later one give -1.
  void stop() const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace kalverin::testing
