/*
 * Judges UTF-8 one sequence at a time by its lead byte and the range allowed for the second,
 * without assembling code points. The validator jumps over ASCII runs between sequences; the
 * prefix cutter steps by the same lengths and keeps broken pieces as units.
 */
#include "text/utf8_sequence.h"

#include <cstdint>
#include <cstring>

namespace kalverin::text {

// The length is at least 1 even for a fault, so a caller stepping by it moves on: E2 82 41 gives
// {2, false}, and the next step starts at 41.
Utf8Sequence utf8SequenceAt(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, true};
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {1, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (pos + i >= text.size()) return {i, false};
    const bool continues = i == 1 ? byte(1) >= low && byte(1) <= high : byte(i) >= 0x80 && byte(i) <= 0xBF;
    if (!continues) return {i, false};
  }
  return {length, true};
}

namespace {

// Past the run of ASCII bytes at `pos`, eight at a time.
std::size_t pastAscii(std::string_view text, std::size_t pos) {
  for (std::uint64_t word; pos + sizeof word <= text.size(); pos += sizeof word) {
    std::memcpy(&word, text.data() + pos, sizeof word);
    // The mask tests the top bit of eight bytes at once, in either byte order; the loop below
    // finds the exact byte.
    if ((word & 0x8080808080808080ull) != 0) break;
  }
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
  return pos;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  for (std::size_t pos = pastAscii(text, 0); pos < text.size(); pos = pastAscii(text, pos)) {
    const Utf8Sequence sequence = utf8SequenceAt(text, pos);
    if (!sequence.valid) return false;
    pos += sequence.length;
  }
  return true;
}

std::string_view utf8Prefix(std::string_view text, std::size_t limit) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t length = utf8SequenceAt(text, end).length;
    // Three ASCII bytes and a two-byte letter with limit 4 give 3 bytes.
    if (end + length > limit) break;
    end += length;
  }
  return text.substr(0, end);
}

}  // namespace kalverin::text
