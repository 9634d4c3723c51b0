// The system reads a path only up to its first NUL byte, so a path holding one would
// name another file than the one given: such paths are refused before any file access.
#pragma once

#include <string_view>

namespace kalverin {

// What a refusal says was expected.
inline constexpr const char* kPathWithoutNul = "a path without NUL characters";

inline bool holdsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace kalverin
