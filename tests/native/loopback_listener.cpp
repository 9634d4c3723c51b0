/*
 * Opens a TCP socket on the loopback address and holds it until the destructor closes it.
 */
#include "loopback_listener.h"

#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kalverin::testing {

LoopbackListener::LoopbackListener(int backlog, const std::string& owner) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, so bind picks a free one, which getsockname then writes back here.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, backlog) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    // The destructor does not run for a constructor that throws.
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error(owner + " could not listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() { ::close(fd_); }

int LoopbackListener::accept() const { return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); }

// Shuts down without closing, so the descriptor stays valid for accept() until destruction.
void LoopbackListener::stop() const { ::shutdown(fd_, SHUT_RDWR); }

}  // namespace kalverin::testing
