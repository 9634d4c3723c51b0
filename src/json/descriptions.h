// The descriptions of refused JSON values, shared by the strict reader and by
// readers of already decoded values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalverin::json {

std::string invalidType(std::string_view unexpected, std::string_view expected);
std::string invalidLength(std::size_t found, std::string_view expected);
std::string unexpectedFloat(double value);
std::string unexpectedString(std::string_view value);
std::string duplicateField(std::string_view key);
std::string missingField(std::string_view key);

}  // namespace kalverin::json
