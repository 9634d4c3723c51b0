// A small HTTP/1.1 service on 127.0.0.1 standing in for the online fixture
// library in tests: one connection per request, replies chosen by a handler.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "loopback_listener.h"

namespace kalverin::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct FakeRequest {
  std::string method;
  std::string target;
  HeaderList headers;
  std::string body;
  bool arrivedDuringStall = false;  // another reply was stalled when this one arrived

  // Every value of the header, the name compared without case.
  std::vector<std::string> header(const std::string& name) const;
};

struct FakeReply {
  enum class Cut { None, BeforeStatus, InBody };

  int status = 200;
  HeaderList headers;
  std::string body;
  // Where the reply stops short: nothing at all, or the headers and half the body.
  Cut cut = Cut::None;
  // Waits at the cut (without one, before the whole reply) until the client gives up
  // or the stall is released.
  bool stall = false;
  // Above zero: the body goes in pieces, this long apart (a slow transfer that moves).
  std::chrono::milliseconds trickle{0};
  // The bytes of each trickled piece; 0 sends the body in eight pieces.
  std::size_t tricklePiece = 0;
  // Above zero: in place of `body`, this many bytes made as they are sent, never held whole.
  std::uint64_t generatedBytes = 0;
  // Without a Content-Length the body ends where the connection does.
  bool sendsLength = true;
};

class FakeGdtfShare {
 public:
  using Handler = std::function<FakeReply(const FakeRequest&)>;

  explicit FakeGdtfShare(Handler handler);
  ~FakeGdtfShare();
  FakeGdtfShare(const FakeGdtfShare&) = delete;
  FakeGdtfShare& operator=(const FakeGdtfShare&) = delete;

  std::string baseUrl() const;
  std::vector<FakeRequest> requests() const;
  void waitForRequests(std::size_t count) const;
  // Returns once this many replies are held in their stall.
  void waitForStalls(int count) const;
  // Lets every stalled reply, now and later, end at its cut.
  void releaseStalls();

 private:
  void acceptLoop();
  void serve(int fd);
  void holdStall(int fd);

  Handler handler_;
  LoopbackListener listener_{16, "the fake service"};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<FakeRequest> requests_;
  int stalled_ = 0;
  bool released_ = false;
  bool stopping_ = false;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace kalverin::testing
