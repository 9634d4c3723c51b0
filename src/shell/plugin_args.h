// Strict getters for the arguments of a plug-in operation; a missing or ill-typed argument
// gives the rejection naming the key and the operation, for the operation to answer with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/plugin_router.h"

namespace kalverin {

class OpArgs {
 public:
  OpArgs(const Json& args, std::string op) : OpArgs(args, std::move(op), noBytes()) {}
  // `bytes` is the call's byte payload, which a bytes argument may stand for.
  OpArgs(const Json& args, std::string op, const std::optional<SealedBytes>& bytes)
      : args_(args), op_(std::move(op)), bytes_(bytes) {}

  Result<std::string> text(const char* key) const;
  Result<std::optional<std::string>> optionalText(const char* key) const;
  Result<bool> flag(const char* key, bool fallback) const;
  Result<std::vector<std::string>> textList(const char* key) const;
  // Texts naming files or folders: one holding a NUL character is refused.
  Result<std::string> path(const char* key) const;
  Result<std::optional<std::string>> optionalPath(const char* key) const;
  Result<std::vector<std::string>> pathList(const char* key) const;
  // A list of numbers 0 to 255, or {"$bytes": true} for the call's byte payload.
  Result<SealedBytes> bytes(const char* key) const;
  // Absent or null gives nullptr; otherwise the raw value.
  const Json& raw(const char* key) const;

  // The rejection "invalid args `key` for operation `op`: reason".
  Failure fail(const char* key, const std::string& reason) const;

 private:
  static const std::optional<SealedBytes>& noBytes() {
    static const std::optional<SealedBytes> none;
    return none;
  }
  const Json& args_;
  std::string op_;
  const std::optional<SealedBytes>& bytes_;
};

}  // namespace kalverin
