// The online library's session: one cookie store behind one lock with a single holder.
#pragma once

#include <memory>
#include <string>

#include "commands/fifo_lock.h"
#include "net/cookie_store.h"
#include "net/http_client.h"

namespace kalverin {

// The cookies that the service has set; empty at start and after logout.
class GdtfState {
 public:
  GdtfState() : cookies_(std::make_shared<CookieStore>()) {}

  const std::shared_ptr<CookieStore>& cookies() const { return cookies_; }
  void replaceCookies() { cookies_ = std::make_shared<CookieStore>(); }

 private:
  std::shared_ptr<CookieStore> cookies_;
};

class GdtfSession {
 public:
  // KALVERIN_GDTF_SHARE_URL is the build's setting of the service's address.
  explicit GdtfSession(std::string baseUrl = KALVERIN_GDTF_SHARE_URL) : GdtfSession(std::move(baseUrl), HttpLimits{}) {}
  GdtfSession(std::string baseUrl, HttpLimits limits) : baseUrl_(std::move(baseUrl)), limits_(limits) {}

  const std::string& baseUrl() const { return baseUrl_; }
  const HttpLimits& limits() const { return limits_; }

  // Held for a whole exchange with the service; callers wait their turn in order.
  FifoLock::Guard lock() { return lock_.hold(); }
  // Only while holding the lock.
  GdtfState& state() { return state_; }

 private:
  std::string baseUrl_;
  HttpLimits limits_;
  FifoLock lock_;
  GdtfState state_;
};

}  // namespace kalverin
