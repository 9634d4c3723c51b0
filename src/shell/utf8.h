#pragma once

#include <string_view>

namespace kalverin {

// True when `text` is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view text);

}  // namespace kalverin
