// A Reply that keeps what it was answered, for tests.
#pragma once

#include <optional>
#include <string>

#include "lib/reply.h"

namespace kalverin {

struct RecordingReply : Reply {
  void resolve(const Json& v) override { value = v; }
  void reject(const std::string& text) override { error = text; }

  std::optional<Json> value;
  std::optional<std::string> error;
};

}  // namespace kalverin
