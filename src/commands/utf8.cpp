/*
 * Works through UTF-8 text one sequence at a time, taking lengths and validity from
 * text::utf8SequenceAt and code points from decode. Only replaceInvalidUtf8 looks at the validity;
 * trimming and the control character check decode without asking, so their callers must pass valid
 * text.
 */
#include "commands/utf8.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>

namespace kalverin {
namespace {

// Code points with the Unicode White_Space property.
constexpr std::array<char32_t, 25> kWhiteSpace = {
    0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

bool isWhiteSpace(char32_t c) { return std::find(kWhiteSpace.begin(), kWhiteSpace.end(), c) != kWhiteSpace.end(); }

// Takes exactly one valid sequence of one to four bytes and joins its payload bits: E2 80 A9 gives
// 2 << 12 | 0 << 6 | 0x29 = 0x2029.
char32_t decode(std::string_view sequence) {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
  switch (sequence.size()) {
    case 1:
      return byte(0);
    case 2:
      return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
  }
}

// The start of the last sequence of a non-empty valid text.
std::size_t lastSequenceStart(std::string_view text) {
  // Steps back over continuation bytes, which have the form 10xxxxxx, to the lead byte.
  std::size_t pos = text.size() - 1;
  while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
  return pos;
}

}  // namespace

std::string replaceInvalidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const text::Utf8Sequence sequence = text::utf8SequenceAt(text, pos);
    if (sequence.valid)
      out.append(text.substr(pos, sequence.length));
    else
      out += "\xEF\xBF\xBD";
    // Invalid sequences are stepped over by their length too, which must be at least 1 for the
    // loop to end.
    pos += sequence.length;
  }
  return out;
}

std::string unicodeLower(std::string_view text) {
  // GLib allocates the result, so it has to be released with g_free.
  const std::unique_ptr<gchar, decltype(&g_free)> lower(g_utf8_strdown(text.data(), static_cast<gssize>(text.size())),
                                                        g_free);
  return lower.get();
}

// The result is a view into the caller's buffer and must not outlive it. Text of white space alone
// gives an empty view.
std::string_view trimWhiteSpace(std::string_view text) {
  while (!text.empty()) {
    const text::Utf8Sequence first = text::utf8SequenceAt(text, 0);
    if (!isWhiteSpace(decode(text.substr(0, first.length)))) break;
    text.remove_prefix(first.length);
  }
  while (!text.empty()) {
    const std::size_t start = lastSequenceStart(text);
    if (!isWhiteSpace(decode(text.substr(start)))) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

bool holdsControlOrWhiteSpace(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const text::Utf8Sequence sequence = text::utf8SequenceAt(text, pos);
    const char32_t c = decode(text.substr(pos, sequence.length));
    // Tested on code points, not bytes: the 0x80 in C3 80 belongs to a letter and is no control
    // character.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || isWhiteSpace(c)) return true;
    pos += sequence.length;
  }
  return false;
}

}  // namespace kalverin
