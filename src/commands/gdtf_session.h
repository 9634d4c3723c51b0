// The online library's session: one cookie store behind one lock with a single holder.
#pragma once

#include <chrono>
#include <cstdint>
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

// How long the service may take and how much it may send.
struct GdtfLimits {
  HttpLimits http;
  // A login or the list, redirects included; a download, until its last byte.
  std::chrono::milliseconds exchangeDeadline{60'000};
  std::chrono::milliseconds downloadDeadline{120'000};
  // A login reply or a download's error reply; the list; a fixture-type file
  // (KALVERIN_GDTF_DOWNLOAD_LIMIT_MIB is the build's setting).
  std::uint64_t replyBytes = std::uint64_t{1} << 20;
  std::uint64_t listBytes = std::uint64_t{64} << 20;
  std::uint64_t fileBytes = std::uint64_t{KALVERIN_GDTF_DOWNLOAD_LIMIT_MIB} << 20;
};

class GdtfSession {
 public:
  // KALVERIN_GDTF_SHARE_URL is the build's setting of the service's address.
  explicit GdtfSession(std::string baseUrl = KALVERIN_GDTF_SHARE_URL, GdtfLimits limits = {})
      : baseUrl_(std::move(baseUrl)), limits_(limits) {}

  const std::string& baseUrl() const { return baseUrl_; }
  const GdtfLimits& limits() const { return limits_; }

  // Held for a whole exchange with the service; callers wait their turn in order.
  FifoLock::Guard lock() { return lock_.hold(); }
  // Only while holding the lock.
  GdtfState& state() { return state_; }

 private:
  std::string baseUrl_;
  GdtfLimits limits_;
  FifoLock lock_;
  GdtfState state_;
};

}  // namespace kalverin
