#include "json/text_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "text/utf8_sequence.h"

namespace kalverin::json {
namespace {

using namespace std::string_view_literals;

// The escape sequence of an ASCII character that JSON strings may not hold as it is, with
// room to be copied eight bytes at once.
struct Escape {
  char text[8] = {};
  std::size_t size = 0;
};

constexpr Escape escapeOf(unsigned char c, bool insideString) {
  constexpr char kHex[] = "0123456789abcdef";
  char plain[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
  std::size_t length = 6;
  const auto shortForm = [&](char letter) {
    plain[1] = letter;
    length = 2;
  };
  switch (c) {
    case '"': shortForm('"'); break;
    case '\\': shortForm('\\'); break;
    case '\b': shortForm('b'); break;
    case '\f': shortForm('f'); break;
    case '\n': shortForm('n'); break;
    case '\r': shortForm('r'); break;
    case '\t': shortForm('t'); break;
    default: break;
  }
  Escape escape;
  for (std::size_t i = 0; i < length; ++i) {
    if (insideString && (plain[i] == '"' || plain[i] == '\\')) escape.text[escape.size++] = '\\';
    escape.text[escape.size++] = plain[i];
  }
  return escape;
}

constexpr bool isPlain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// By whether the text stands inside a string, then by character.
constexpr auto kEscapes = [] {
  std::array<std::array<Escape, 0x80>, 2> table{};
  for (int inside = 0; inside < 2; ++inside)
    for (unsigned c = 0; c < 0x80; ++c)
      if (!isPlain(static_cast<unsigned char>(c))) table[inside][c] = escapeOf(static_cast<unsigned char>(c), inside);
  return table;
}();

// The most bytes one byte of a text becomes ("\\u001f" inside a string), and the slack of
// copying sixteen bytes at once and of the closing quote.
constexpr std::size_t kMostPerByte = 7;
constexpr std::size_t kSlack = 24;
// Texts are escaped this many bytes at a time, so a long one needs no room for its worst case whole.
constexpr std::size_t kStretch = 1 << 16;

// Bit i set for each byte i of the sixteen that is not plain: a control character or a byte
// of 0x80 and above (both below 0x20 as signed bytes), a quote or a backslash.
unsigned notPlain(__m128i bytes) {
  const __m128i low = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20));
  const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, _mm_or_si128(quote, backslash))));
}

std::uint64_t load8(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

// The `n` bytes (1 to 15) at `bytes` in the low lanes, read without passing them; the other lanes zero.
__m128i shortBytes(const char* bytes, std::size_t n) {
  if (n >= 8) {
    // The last eight overlap the first; shifted, they are the bytes from the ninth on.
    const std::uint64_t high = n == 8 ? 0 : load8(bytes + n - 8) >> (8 * (16 - n));
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(load8(bytes)));
  }
  std::uint64_t word;
  if (n >= 4) {
    std::uint32_t low, high;
    std::memcpy(&low, bytes, 4);
    std::memcpy(&high, bytes + n - 4, 4);  // overlaps `low` with the same bytes
    word = low | (static_cast<std::uint64_t>(high) << (8 * (n - 4)));
  } else {
    word = static_cast<unsigned char>(bytes[0]);
    if (n > 1) word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[1])) << 8;
    if (n > 2) word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[2])) << 16;
  }
  return _mm_cvtsi64_si128(static_cast<long long>(word));
}

// Copies value[at, end) into `out` as the inside of a JSON string, sixteen bytes at a time,
// moving `at` past what it took (a sequence may end past `end`); gives the end of what it wrote.
[[gnu::always_inline]] inline char* escaped(std::string_view value, std::size_t& at, std::size_t end,
                                           const std::array<Escape, 0x80>& escapes, char* out) {
  while (at < end) {
    const std::size_t left = end - at;
    __m128i bytes;
    unsigned marked;
    if (left >= 16) {
      bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value.data() + at));
      marked = notPlain(bytes);
    } else {
      bytes = shortBytes(value.data() + at, left);
      marked = notPlain(bytes) & ((1u << left) - 1);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);  // copied ahead: only its plain bytes count
    const std::size_t plain =
        marked == 0 ? std::min<std::size_t>(left, 16) : static_cast<std::size_t>(std::countr_zero(marked));
    out += plain;
    at += plain;
    if (marked == 0) continue;
    const auto c = static_cast<unsigned char>(value[at]);
    if (c < 0x80) {
      const Escape& escape = escapes[c];
      std::memcpy(out, escape.text, 8);
      out += escape.size;
      ++at;
      continue;
    }
    // A sequence that runs past `end` fits in the room of its first byte.
    const text::Utf8Sequence sequence = text::utf8SequenceAt(value, at);
    const std::string_view kept = sequence.valid ? value.substr(at, sequence.length) : "\xEF\xBF\xBD"sv;
    std::memcpy(out, kept.data(), kept.size());
    out += kept.size();
    at += sequence.valid ? sequence.length : 1;
  }
  return out;
}

template <class T>
char* numberAt(char* out, T value) {
  return std::to_chars(out, out + 32, value).ptr;
}

// Room for the next stretch of a text with `left` bytes to go, its quotes and the slack.
std::size_t stretchRoom(std::size_t left) { return kMostPerByte * std::min(left, kStretch) + kSlack; }

}  // namespace

void TextWriter::grow(std::size_t bytes) {
  const std::size_t capacity = std::max({2 * capacity_, size_ + bytes, std::size_t{256}});
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

void TextWriter::quoted(std::string_view value, bool comma) {
  const std::size_t quote = quote_;
  const auto& escapes = kEscapes[quote - 1];
  std::size_t size = size_, at = 0;
  char* data = room(comma + quote + stretchRoom(value.size()));
  char* out = data + size;
  out[0] = ',';
  out = quoteAt(out + comma, quote);
  out = escaped(value, at, std::min(value.size(), kStretch), escapes, out);
  while (at < value.size()) {
    size_ = size = static_cast<std::size_t>(out - data);
    data = room(stretchRoom(value.size() - at));
    out = escaped(value, at, std::min(value.size(), at + kStretch), escapes, data + size);
  }
  size_ = static_cast<std::size_t>(quoteAt(out, quote) - data);
}

template <class Write>
void TextWriter::bare(std::size_t most, Write write) {
  const std::size_t comma = comma_, size = size_;
  wrote();
  char* data = room(comma + most);
  char* out = data + size;
  out[0] = ',';
  size_ = static_cast<std::size_t>(write(out + comma) - data);
}

TextWriter& TextWriter::integer(std::int64_t value) {
  bare(32, [&](char* out) { return numberAt(out, value); });
  return *this;
}

TextWriter& TextWriter::unsignedInteger(std::uint64_t value) {
  bare(32, [&](char* out) { return numberAt(out, value); });
  return *this;
}

TextWriter& TextWriter::number(double value) {
  if (!std::isfinite(value)) return null();
  bare(32, [&](char* out) { return numberAt(out, value); });
  return *this;
}

namespace {

char* copied(char* out, std::string_view word) {
  std::memcpy(out, word.data(), word.size());
  return out + word.size();
}

}  // namespace

TextWriter& TextWriter::boolean(bool value) {
  bare(5, [&](char* out) { return copied(out, value ? "true" : "false"); });
  return *this;
}

TextWriter& TextWriter::null() {
  bare(4, [&](char* out) { return copied(out, "null"); });
  return *this;
}

}  // namespace kalverin::json
