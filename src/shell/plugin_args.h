// Strict getters for the arguments of a plug-in operation; a missing or
// ill-typed argument throws OpError naming the key and the operation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/plugin_router.h"

namespace kalverin {

class OpArgs {
 public:
  OpArgs(const Json& args, std::string op) : args_(args), op_(std::move(op)) {}

  std::string text(const char* key) const;
  std::optional<std::string> optionalText(const char* key) const;
  bool flag(const char* key, bool fallback) const;
  std::vector<std::string> textList(const char* key) const;
  // Texts naming files or folders: one holding a NUL character is refused.
  std::string path(const char* key) const;
  std::optional<std::string> optionalPath(const char* key) const;
  std::vector<std::string> pathList(const char* key) const;
  std::vector<std::uint8_t> bytes(const char* key) const;
  // Absent or null gives nullptr; otherwise the raw value.
  const Json& raw(const char* key) const;

  [[noreturn]] void fail(const char* key, const std::string& reason) const;

 private:
  const Json& args_;
  std::string op_;
};

}  // namespace kalverin
