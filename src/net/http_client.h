// One HTTP(S) client for one request: certificates and host names verified
// against the system's roots, redirects followed within the request's origin only
// (at most 10), proxies from the environment, "Accept: */*", no user agent, and a
// connect and a stall time-out, so a silent server fails within 20 s while a slow
// transfer that still moves goes on.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <curl/curl.h>

#include "net/cookie_store.h"

namespace kalverin {

struct HttpLimits {
  long connectTimeoutMs = 8000;
  // A transfer slower than one byte per second for this long is given up.
  long lowSpeedSeconds = 12;
};

// A fault of the client, described as its kind, " for url (...)" when known, and ": " its cause.
class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HttpResponse {
 public:
  long status = 0;
  std::optional<std::string> contentType;  // the final reply's header, as sent
  std::string url;                         // the address that answered

  // The whole body; throws HttpError when it broke off.
  const std::string& body() const;
  // The client's text for a body that could not be decoded.
  std::string decodeError(const std::string& cause) const;

 private:
  friend class HttpClient;
  std::string body_;
  std::optional<std::string> bodyError_;
};

class HttpClient {
 public:
  // Without a cookie store the client keeps no cookies. Throws HttpError when it cannot be built.
  explicit HttpClient(HttpLimits limits, std::shared_ptr<CookieStore> cookies = nullptr);

  // Throw HttpError when the request cannot be sent, no reply status arrives or a redirect
  // leads away from the request's origin; a time-out's text says the service did not answer.
  HttpResponse get(const std::string& url);
  HttpResponse postJson(const std::string& url, const std::string& body);

 private:
  HttpResponse perform(const std::string& url, const std::string* jsonBody);

  HttpLimits limits_;
  std::shared_ptr<CookieStore> cookies_;  // outlives the handle that uses it
  std::unique_ptr<CURL, void (*)(CURL*)> handle_;
};

}  // namespace kalverin
