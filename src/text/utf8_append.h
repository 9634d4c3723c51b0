// Code points written as UTF-8, for readers that decode character escapes.
#pragma once

#include <cstdint>
#include <string>

namespace kalverin::text {

// Appends the one to four bytes of `code`, a Unicode scalar value.
void appendUtf8(std::string& out, std::uint32_t code);

}  // namespace kalverin::text
