// One HTTP(S) client for one request: certificates and host names verified
// against the system's roots, redirects followed by the client itself within the
// request's origin only (at most 10), proxies from the environment, "Accept: */*", no
// user agent, a connect and a stall time-out (a silent server fails within 20 s while a
// slow transfer that still moves goes on), a deadline for the whole request and a limit
// on the body it takes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <curl/curl.h>

#include "net/cookie_store.h"
#include "text/result.h"

namespace kalverin {

struct HttpLimits {
  long connectTimeoutMs = 8000;
  // A transfer slower than one byte per second for this long is given up.
  long lowSpeedSeconds = 12;
};

// The status and headers of a final reply, before its body.
struct HttpHead {
  long status = 0;
  std::optional<std::string> contentType;  // as sent
  std::optional<std::uint64_t> contentLength;
};

// Takes a reply's body as it arrives, in place of the response's memory.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // False stops the transfer.
  virtual bool write(std::string_view bytes) = 0;
};

// Where a final reply's body goes: into `sink`, or into the response without one. A body
// longer than `limit` stops the transfer as soon as that is known.
struct BodyRoute {
  BodySink* sink = nullptr;
  std::uint64_t limit = 0;
};

// What one request may take: `deadline` for all of it, redirects included, and the body's
// route, chosen from the final reply's head.
struct RequestBounds {
  std::chrono::milliseconds deadline;
  std::function<BodyRoute(const HttpHead&)> route;

  // The body kept in the response, up to `limit` bytes.
  static RequestBounds inMemory(std::chrono::milliseconds deadline, std::uint64_t limit);
};

class HttpResponse {
 public:
  long status = 0;
  std::optional<std::string> contentType;  // the final reply's header, as sent
  std::string url;                         // the address that answered

  // The body was longer than its route's limit.
  bool tooLarge() const { return tooLarge_; }
  // Fails when the body broke off or was too large.
  Result<void> checkBody() const;
  // The whole body kept in memory; fails as `checkBody`.
  Result<std::string_view> body() const;
  // The client's text for a body that could not be decoded.
  std::string decodeError(const std::string& cause) const;

 private:
  friend class HttpClient;
  std::string body_;
  std::optional<std::string> bodyError_;
  bool tooLarge_ = false;
};

// The client's faults are described as their kind, " for url (...)" when known, and ": " their cause.
class HttpClient {
 public:
  // Without a cookie store the client keeps no cookies. Fails when it cannot be built.
  static Result<HttpClient> open(HttpLimits limits, std::shared_ptr<CookieStore> cookies = nullptr);

  // Fail when the request cannot be sent, no reply status arrives in time, or a redirect leads
  // away from the request's origin (or would send a POST body to another address); a
  // time-out's text says the service did not answer.
  Result<HttpResponse> get(const std::string& url, const RequestBounds& bounds);
  Result<HttpResponse> postJson(const std::string& url, const std::string& body, const RequestBounds& bounds);

 private:
  explicit HttpClient(std::shared_ptr<CookieStore> cookies);
  Result<HttpResponse> perform(const std::string& url, const std::string* jsonBody, const RequestBounds& bounds);

  std::shared_ptr<CookieStore> cookies_;  // outlives the handle that uses it
  std::unique_ptr<CURL, void (*)(CURL*)> handle_;
};

}  // namespace kalverin
