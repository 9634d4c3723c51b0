// UTF-8 checks and repairs for texts that come from files and file names.
#pragma once

#include <string>
#include <string_view>

namespace kalverin {

bool isValidUtf8(std::string_view text);

// Each invalid sequence becomes U+FFFD.
std::string replaceInvalidUtf8(std::string_view text);

}  // namespace kalverin
