// Text pieces of the scene description: escaped texts and number forms.
#pragma once

#include <string>
#include <string_view>

namespace kalverin::mvr {

// Escapes the five XML specials and drops the characters XML 1.0 forbids.
std::string escape_xml(std::string_view text);

// The shortest decimal that reads back as the same double, never in exponent form.
std::string decimalText(double value);

}  // namespace kalverin::mvr
