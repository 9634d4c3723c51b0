/*
 * Runs scripted HTTP replies over loopback sockets. One thread accepts connections and starts a
 * thread for each, which reads one request, records it, asks the handler for a reply, sends as
 * much of it as the reply allows and closes the socket. The request list, the stall count and the
 * stop and release flags are shared under one mutex, with one condition variable to wake those
 * waiting on them.
 */
#include "fake_gdtf_share.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string_view>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kalverin::testing {

namespace {

bool sameCaseless(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// False once the client has gone.
bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Gives nothing when the client closes or fails before the head, or the body its Content-Length
// promises, has come in whole.
std::optional<FakeRequest> readRequest(int fd) {
  std::string data;
  char buffer[4096];
  std::size_t headEnd;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  FakeRequest request;
  std::size_t lineEnd = data.find("\r\n");
  std::string requestLine = data.substr(0, lineEnd);
  std::size_t space = requestLine.find(' ');
  request.method = requestLine.substr(0, space);
  // The target lies between the first and the last space: "GET /a HTTP/1.1" has them at 3 and 6,
  // so two characters from 4 on give "/a".
  request.target = requestLine.substr(space + 1, requestLine.rfind(' ') - space - 1);
  for (std::size_t at = lineEnd + 2; at < headEnd;) {
    // The last header line ends at headEnd itself, so a line end is found for every start below
    // it.
    std::size_t end = data.find("\r\n", at);
    std::string line = data.substr(at, end - at);
    std::size_t colon = line.find(':');
    std::size_t value = line.find_first_not_of(' ', colon + 1);
    request.headers.emplace_back(line.substr(0, colon), value == std::string::npos ? "" : line.substr(value));
    at = end + 2;
  }
  auto length = request.header("Content-Length");
  std::size_t bodyLength = length.empty() ? 0 : std::stoul(length.front());
  // The reads for the head may have brought some of the body along; those bytes come first and the
  // loop fetches the rest.
  request.body = data.substr(headEnd + 4);
  while (request.body.size() < bodyLength) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    request.body.append(buffer, static_cast<std::size_t>(n));
  }
  return request;
}

std::string replyHead(const FakeReply& reply) {
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Fake\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  // The length is that of the whole body even when the reply is cut, so the client can tell that
  // bytes are missing.
  const std::uint64_t length = reply.generatedBytes > 0 ? reply.generatedBytes : reply.body.size();
  if (reply.sendsLength) head += "Content-Length: " + std::to_string(length) + "\r\n";
  return head + "Connection: close\r\n\r\n";
}

// The generated body, a piece at a time, until it is all sent or the client has gone.
void sendGenerated(int fd, std::uint64_t size) {
  const std::string piece(64 * 1024, 'x');
  for (std::uint64_t left = size; left > 0;) {
    const auto now = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
    if (!sendAll(fd, std::string_view(piece).substr(0, now))) return;
    left -= now;
  }
}

// The body in pieces `pause` apart, until it is all sent or the client has gone.
void trickle(int fd, const FakeReply& reply) {
  constexpr std::size_t kPieces = 8;
  // Rounded up so that eight pieces are enough: 20 bytes go 3 at a time, in seven sends. An empty
  // body gives a piece of 0, but then the loop below does not run.
  const std::size_t piece = reply.tricklePiece > 0 ? reply.tricklePiece : (reply.body.size() + kPieces - 1) / kPieces;
  for (std::size_t at = 0; at < reply.body.size(); at += piece) {
    std::this_thread::sleep_for(reply.trickle);
    if (!sendAll(fd, std::string_view(reply.body).substr(at, piece))) return;
  }
}

bool peerClosed(int fd) {
  pollfd watch{fd, POLLIN, 0};
  // A timeout of 0 only looks, so the caller may hold the mutex. Readable with nothing to read
  // means the client closed; a waiting byte is peeked at and left in place.
  if (::poll(&watch, 1, 0) <= 0) return false;
  char byte;
  return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

}  // namespace

std::vector<std::string> FakeRequest::header(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    if (sameCaseless(key, name)) values.push_back(value);
  }
  return values;
}

FakeGdtfShare::FakeGdtfShare(Handler handler) : handler_(std::move(handler)) {
  acceptor_ = std::thread([this] { acceptLoop(); });
}

FakeGdtfShare::~FakeGdtfShare() {
  {
    // Set before the listener stops, so a connection accepted in between is closed and not served.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  listener_.stop();
  // Only the acceptor adds to connections_, so once it has ended the list can be walked without
  // the lock.
  acceptor_.join();
  for (auto& connection : connections_) connection.join();
}

std::string FakeGdtfShare::baseUrl() const { return "http://127.0.0.1:" + std::to_string(listener_.port()); }

std::vector<FakeRequest> FakeGdtfShare::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeGdtfShare::waitForRequests(std::size_t count) const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return requests_.size() >= count; });
}

void FakeGdtfShare::waitForStalls(int count) const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stalled_ >= count; });
}

void FakeGdtfShare::releaseStalls() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

void FakeGdtfShare::acceptLoop() {
  for (;;) {
    int fd = listener_.accept();
    std::lock_guard lock(mutex_);
    if (fd < 0 || stopping_) {
      if (fd >= 0) ::close(fd);
      return;
    }
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void FakeGdtfShare::serve(int fd) {
  auto request = readRequest(fd);
  if (request) {
    {
      std::lock_guard lock(mutex_);
      // Read before this request can stall, so it tells of other replies only.
      request->arrivedDuringStall = stalled_ > 0;
      requests_.push_back(*request);
    }
    changed_.notify_all();
    // Called without the mutex, so a handler may call requests() or block; handlers of several
    // connections can run at once.
    FakeReply reply = handler_(*request);
    std::string head = replyHead(reply);
    std::string bytes = head + reply.body;
    // With a head of 100 bytes and a body of 10, InBody ends at 105. A cut reply sends up to its
    // end before the stall and has nothing left after it; an uncut one stalls at 0 and sends
    // everything afterwards.
    std::size_t end = reply.cut == FakeReply::Cut::BeforeStatus ? 0
                      : reply.cut == FakeReply::Cut::InBody  ? head.size() + reply.body.size() / 2
                                                             : bytes.size();
    std::size_t stallAt = reply.cut == FakeReply::Cut::None ? 0 : end;
    sendAll(fd, std::string_view(bytes).substr(0, stallAt));
    if (reply.stall) holdStall(fd);
    if (reply.generatedBytes > 0) {
      if (sendAll(fd, head)) sendGenerated(fd, reply.generatedBytes);
    } else if (reply.trickle.count() > 0) {
      if (sendAll(fd, head)) trickle(fd, reply);
    } else {
      sendAll(fd, std::string_view(bytes).substr(stallAt, end - stallAt));
    }
  }
  ::close(fd);
}

void FakeGdtfShare::holdStall(int fd) {
  std::unique_lock lock(mutex_);
  ++stalled_;
  changed_.notify_all();
  while (!released_ && !stopping_ && !peerClosed(fd)) changed_.wait_for(lock, std::chrono::milliseconds(20));
  --stalled_;
}

}  // namespace kalverin::testing
