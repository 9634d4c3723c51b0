/*
 * Turns raw slices of the scene description into owned strings and integers, where a number that
 * breaks the rules reads as no value rather than as a partial one.
 */
#include "mvr/xml_values.h"

#include <charconv>

namespace kalverin::mvr {
namespace {

// Checks every character first, because from_chars stops quietly at the first non-digit and would
// read "12x" as 12.
template <class T>
std::optional<T> readDigits(std::string_view digits) {
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  T value{};
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Too many digits for T end here: 4294967296 gives no value for a 32-bit T.
  if (result.ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

std::string decodedText(std::string_view raw, std::size_t offset) {
  std::string scratch;
  const auto decoded = xml::unescape(raw, offset, scratch);
  return decoded ? std::string(*decoded) : std::string();
}

std::optional<std::string> read_attr(const xml::PullReader& reader, std::string_view name) {
  for (const auto& attribute : reader.attributes())
    if (attribute.name == name) return decodedText(attribute.raw, attribute.offset);
  return std::nullopt;
}

std::optional<std::int64_t> readI64Text(std::string_view text) {
  if (!text.empty() && text.front() == '+') return readDigits<std::int64_t>(text.substr(1));
  if (!text.empty() && text.front() == '-') {
    // The sign goes to from_chars with the digits, so -9223372036854775808 is read although its
    // positive counterpart would not fit.
    if (text.size() == 1 || text.substr(1).find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    std::int64_t value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc()) return std::nullopt;
    return value;
  }
  return readDigits<std::int64_t>(text);
}

std::optional<std::uint32_t> readU32Text(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return readDigits<std::uint32_t>(text);
}

}  // namespace kalverin::mvr
