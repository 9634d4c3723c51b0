// The arguments of one call as they arrive: a JSON object, or its text (inline or in a
// sealed memory file) parsed only where the call runs, and the call's byte payload.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "commands/command.h"

namespace kalverin {

// Why a call's arguments give no object.
struct ArgsFailure {
  std::string detail;
  // The argument whose value nests arrays and objects deeper than the readers allow.
  std::optional<std::string> tooDeep;
};

class CallArgs {
 public:
  // Calls built in code (tests, the command-line driver) pass their object as it is.
  explicit CallArgs(Json json) : source_(std::move(json)) {}
  // The arguments' JSON text as the page sent it, inline or in a memory file.
  static CallArgs text(std::string text, std::optional<SealedBytes> bytes) {
    return CallArgs(Source(std::move(text)), std::move(bytes));
  }
  static CallArgs text(SealedBytes text, std::optional<SealedBytes> bytes) {
    return CallArgs(Source(std::move(text)), std::move(bytes));
  }

  // The arguments object; fails with "Malformed message" for text that is not JSON, and with
  // "recursion limit exceeded" (read no further) for arrays and objects nested beyond
  // json::kMaxNesting, the arguments object included, so no value that deep is ever built,
  // copied or walked.
  Result<Json, ArgsFailure> parsed() const;
  const std::optional<SealedBytes>& bytes() const { return bytes_; }

 private:
  using Source = std::variant<Json, std::string, SealedBytes>;
  CallArgs(Source source, std::optional<SealedBytes> bytes) : source_(std::move(source)), bytes_(std::move(bytes)) {}
  Source source_;
  std::optional<SealedBytes> bytes_;
};

}  // namespace kalverin
