// A Reply that keeps what it was answered, for tests; it may be completed from another
// thread (the file thread of the plug-ins), so a test waits for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "lib/reply.h"

namespace kalverin {

struct RecordingReply : Reply {
  void complete(const Answer& answer) override {
    {
      std::lock_guard lock(mutex);
      bytes = answer.bytes();
    }
    Reply::complete(answer);
  }
  void resolve(const Json& v) override { record([&] { value = v; }); }
  void reject(const std::string& text) override { record([&] { error = text; }); }

  // Waits (bounded, so a fault fails instead of hanging) until the reply is answered.
  bool wait() {
    std::unique_lock lock(mutex);
    return answered.wait_for(lock, std::chrono::seconds(10), [this] { return value || error; });
  }

  std::optional<Json> value;
  std::optional<std::string> error;
  std::optional<SealedBytes> bytes;  // the answer's bytes, when it has some

 private:
  template <class Set>
  void record(Set&& set) {
    {
      std::lock_guard lock(mutex);
      set();
    }
    answered.notify_all();
  }
  std::mutex mutex;
  std::condition_variable answered;
};

}  // namespace kalverin
