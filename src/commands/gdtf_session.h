// The online library's session: one cookie store behind one lock with a single holder.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace kalverin {

class GdtfState {
 public:
  GdtfState() = default;
};

class GdtfSession {
 public:
  explicit GdtfSession(std::string baseUrl = "https://gdtf-share.com")
      : baseUrl_(std::move(baseUrl)), state_(std::make_unique<GdtfState>()) {}

  // The online library's address; tests point it at a local server.
  const std::string& baseUrl() const { return baseUrl_; }

  std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }
  GdtfState& state() { return *state_; }

 private:
  std::string baseUrl_;
  std::mutex mutex_;
  std::unique_ptr<GdtfState> state_;
};

}  // namespace kalverin
