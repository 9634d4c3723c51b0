/*
 * Turns number texts into values. A decimal must pass a hand-written grammar check before
 * std::from_chars converts it; a whole number is trimmed, checked to be digits and converted
 * within 32 bits. Bad input comes back as a value, a message for decimals and an empty optional
 * for whole numbers. The helpers share no state, but magnitude relies on isDecimal having accepted
 * its text.
 */
#include "gdtf/number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kalverin::gdtf {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Lowers only `a`, so `b` must be given in lower case.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return (x >= 'A' && x <= 'Z' ? x + 32 : x) == y; });
}

// The decimal exponent of the first significant digit, to tell overflow from underflow.
long long magnitude(std::string_view digits) {
  auto e = digits.find_first_of("eE");
  long long exponent = 0;
  if (e != std::string_view::npos) {
    auto text = digits.substr(e + 1);
    bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    // The cap stops a very long exponent from overflowing; capped values still sort clearly into
    // large or small.
    for (char c : text) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
    digits = digits.substr(0, e);
  }
  auto point = std::min(digits.find('.'), digits.size());
  auto first = digits.find_first_of("123456789");
  // For "123.4" the point is at 3 and the first digit at 0, giving 2; for "0.005" they are at 1
  // and 4, giving -3.
  long long position =
      first < point ? static_cast<long long>(point - first - 1) : -static_cast<long long>(first - point);
  return position + exponent;
}

// Digits with an optional point and fraction, then an optional exponent.
bool isDecimal(std::string_view s) {
  std::size_t i = 0, digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." fails.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == s.size();
}

// Unicode white space, as UTF-8, that may surround a whole number.
std::size_t spaceLength(std::string_view s, bool atEnd) {
  static constexpr std::string_view kWide[] = {"\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
                                               "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
                                               "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
  if (s.empty()) return 0;
  char c = atEnd ? s.back() : s.front();
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  // An ASCII byte can neither begin nor end one of the wide sequences, so the table is skipped.
  if (static_cast<unsigned char>(c) < 0x80) return 0;
  for (auto w : kWide) {
    if (atEnd ? s.ends_with(w) : s.starts_with(w)) return w.size();
  }
  return 0;
}

}  // namespace

Result<double> parseDecimal(std::string_view raw) {
  if (raw.empty()) return Failure{"cannot parse float from empty string"};
  std::string_view s = raw;
  bool negative = s[0] == '-';
  // std::from_chars takes no leading plus, so the sign is removed here and applied at the end; a
  // second sign then fails isDecimal.
  if (s[0] == '+' || s[0] == '-') s.remove_prefix(1);
  const double sign = negative ? -1.0 : 1.0;
  if (equalsIgnoringCase(s, "inf") || equalsIgnoringCase(s, "infinity")) {
    return sign * std::numeric_limits<double>::infinity();
  }
  if (equalsIgnoringCase(s, "nan")) return std::numeric_limits<double>::quiet_NaN();
  if (!isDecimal(s)) return Failure{"invalid float literal"};
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // An out-of-range result leaves `value` unset by the conversion, so the exponent decides:
    // "1e400" becomes infinity, "1e-400" zero.
    value = magnitude(s) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || end != s.data() + s.size()) {
    return Failure{"invalid float literal"};
  }
  return sign * value;
}

std::optional<std::uint32_t> parseUnsigned(std::string_view text) {
  while (auto n = spaceLength(text, false)) text.remove_prefix(n);
  while (auto n = spaceLength(text, true)) text.remove_suffix(n);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  // The digit test also refuses a minus sign, and a lone plus leaves an empty text.
  if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "4294967296" is one above the 32-bit range and ends here.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace kalverin::gdtf
