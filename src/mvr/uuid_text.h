// Uuids as the show keeps them (lower case) and as the scene description writes them
// (upper case, as the format's examples do). Texts of another form stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace kalverin::mvr {

// Eight, four, four, four and twelve hexadecimal digits joined by hyphens.
bool isUuidText(std::string_view text);

std::string showUuid(std::string_view text);
std::string fileUuid(std::string_view text);

}  // namespace kalverin::mvr
