#include "mvr/uuid_text.h"

#include <cctype>

namespace kalverin::mvr {
namespace {

std::string withCase(std::string_view text, int (*change)(int)) {
  std::string out(text);
  if (!isUuidText(text)) return out;
  for (auto& c : out) c = static_cast<char>(change(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool isUuidText(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

std::string showUuid(std::string_view text) { return withCase(text, ::tolower); }

std::string fileUuid(std::string_view text) { return withCase(text, ::toupper); }

}  // namespace kalverin::mvr
