/*
 * Lower-cases a copy bytewise, cast because std::tolower needs an unsigned char's value.
 */
#include "text/ascii_lower.h"

#include <cctype>

namespace kalverin::text {

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace kalverin::text
