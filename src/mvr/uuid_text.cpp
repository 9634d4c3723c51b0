#include "mvr/uuid_text.h"

namespace kalverin::mvr {
namespace {

// The letters of a uuid moved by `shift` from `from` to the other case; other texts as they are.
std::string withCase(std::string_view text, char from, int shift) {
  std::string out(text);
  if (!isUuidText(text)) return out;
  for (auto& c : out)
    if (c >= from && c <= from + 5) c = static_cast<char>(c + shift);  // a to f, or A to F
  return out;
}

}  // namespace

bool isUuidText(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = text[i];
    const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (hyphen ? c != '-' : !digit) return false;
  }
  return true;
}

std::string showUuid(std::string_view text) { return withCase(text, 'A', 'a' - 'A'); }

std::string fileUuid(std::string_view text) { return withCase(text, 'a', 'A' - 'a'); }

}  // namespace kalverin::mvr
