// UTF-8 checks, repairs and case and space handling for texts from files and file names.
#pragma once

#include <string>
#include <string_view>

#include "text/ascii_lower.h"
#include "text/utf8_sequence.h"

namespace kalverin {

using text::asciiLower;
using text::isValidUtf8;

// Each invalid sequence becomes U+FFFD.
std::string replaceInvalidUtf8(std::string_view text);

// Full Unicode lower-casing of valid UTF-8.
std::string unicodeLower(std::string_view text);

// Without the Unicode white space at both ends; `text` is valid UTF-8.
std::string_view trimWhiteSpace(std::string_view text);

// True when valid UTF-8 `text` holds a control character (C0, DEL or C1) or Unicode white space.
bool holdsControlOrWhiteSpace(std::string_view text);

}  // namespace kalverin
