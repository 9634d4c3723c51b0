// ASCII letters lower-cased, every other byte kept.
#pragma once

#include <string>
#include <string_view>

namespace kalverin::text {

std::string asciiLower(std::string_view text);

}  // namespace kalverin::text
