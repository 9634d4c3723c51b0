/*
 * Builds the wording for refused JSON values by joining the arguments into a message. Texts are
 * inserted as given, without escaping, and the position is left to the caller.
 */
#include "json/descriptions.h"

#include <charconv>

namespace kalverin::json {

std::string invalidType(std::string_view unexpected, std::string_view expected) {
  return "invalid type: " + std::string(unexpected) + ", expected " + std::string(expected);
}

std::string invalidLength(std::size_t found, std::string_view expected) {
  return "invalid length " + std::to_string(found) + ", expected " + std::string(expected);
}

std::string unexpectedFloat(double value) {
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string text(buffer, end);
  // std::to_chars writes 5.0 as "5", so ".0" marks it as a float; "1e+30", "inf" and "nan" already
  // contain one of the characters searched for.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return "floating point `" + text + "`";
}

std::string unexpectedString(std::string_view value) { return "string \"" + std::string(value) + "\""; }

std::string duplicateField(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

std::string missingField(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

}  // namespace kalverin::json
