// The online library's session: one cookie store behind one lock with a single holder.
#pragma once

#include <memory>
#include <mutex>

namespace kalverin {

class GdtfState {
 public:
  GdtfState() = default;
};

class GdtfSession {
 public:
  GdtfSession() : state_(std::make_unique<GdtfState>()) {}

  std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }
  GdtfState& state() { return *state_; }

 private:
  std::mutex mutex_;
  std::unique_ptr<GdtfState> state_;
};

}  // namespace kalverin
