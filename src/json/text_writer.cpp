#include "json/text_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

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
// copying eight bytes at once.
constexpr std::size_t kMostPerByte = 7;
constexpr std::size_t kSlack = 16;
// Texts are escaped this many bytes at a time, so a long one needs no room for its worst case whole.
constexpr std::size_t kStretch = 1 << 16;

// The high bit of each of the eight bytes that is not plain; the lowest one set is exact
// (borrows only mark bytes above a marked one).
std::uint64_t notPlain(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  const auto zeroByte = [&](std::uint64_t v) { return (v - ones) & ~v & highs; };
  return ((w | ((w - 0x20 * ones) & ~w)) & highs) | zeroByte(w ^ ('"' * ones)) | zeroByte(w ^ ('\\' * ones));
}

// The `n` bytes (1 to 7) at `bytes` in the low bytes of a word, read without passing them.
std::uint64_t shortWord(const char* bytes, std::size_t n) {
  if (n >= 4) {
    std::uint32_t low, high;
    std::memcpy(&low, bytes, 4);
    std::memcpy(&high, bytes + n - 4, 4);  // overlaps `low` with the same bytes
    return low | (static_cast<std::uint64_t>(high) << (8 * (n - 4)));
  }
  std::uint64_t word = static_cast<unsigned char>(bytes[0]);
  if (n > 1) word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[1])) << 8;
  if (n > 2) word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[2])) << 16;
  return word;
}

// Copies value[at, end) into `out` as the inside of a JSON string, eight bytes at a time,
// moving `at` past what it took (a sequence may end past `end`); gives the end of what it wrote.
char* escaped(std::string_view value, std::size_t& at, std::size_t end, const std::array<Escape, 0x80>& escapes,
              char* out) {
  while (at < end) {
    const std::size_t left = end - at;
    std::uint64_t word;
    std::uint64_t marked;
    if (left >= 8) {
      std::memcpy(&word, value.data() + at, 8);
      marked = notPlain(word);
    } else {
      word = shortWord(value.data() + at, left);
      marked = notPlain(word) & ((1ull << (8 * left)) - 1);
    }
    std::memcpy(out, &word, 8);  // copied ahead: only its plain bytes count
    const std::size_t plain =
        marked == 0 ? std::min<std::size_t>(left, 8) : static_cast<std::size_t>(std::countr_zero(marked)) / 8;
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
    const std::string_view bytes = sequence.valid ? value.substr(at, sequence.length) : "\xEF\xBF\xBD"sv;
    std::memcpy(out, bytes.data(), bytes.size());
    out += bytes.size();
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

void TextWriter::reserve(std::size_t bytes) {
  if (bytes > capacity_) grow(bytes - size_);
}

void TextWriter::grow(std::size_t bytes) {
  const std::size_t capacity = std::max({2 * capacity_, size_ + bytes, std::size_t{256}});
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

void TextWriter::put(std::string_view piece) {
  char* out = room(piece.size());
  std::memcpy(out, piece.data(), piece.size());
  advance(out + piece.size());
}

void TextWriter::open(char bracket) {
  separate();
  *room(1) = bracket;
  ++size_;
  ++depth_;
  comma_ = false;
}

void TextWriter::close(char bracket) {
  *room(1) = bracket;
  ++size_;
  --depth_;
  wrote();
}

char* TextWriter::quote(char* out) const {
  if (insideString_) *out++ = '\\';
  *out++ = '"';
  return out;
}

void TextWriter::quoted(std::string_view value) {
  std::size_t at = 0;
  char* out = quote(room(stretchRoom(value.size())));
  while (true) {
    out = escaped(value, at, std::min(value.size(), at + kStretch), kEscapes[insideString_], out);
    if (at >= value.size()) break;
    advance(out);
    out = room(stretchRoom(value.size() - at));
  }
  advance(quote(out));
}

TextWriter& TextWriter::beginObject() {
  open('{');
  return *this;
}

TextWriter& TextWriter::endObject() {
  close('}');
  return *this;
}

TextWriter& TextWriter::beginArray() {
  open('[');
  return *this;
}

TextWriter& TextWriter::endArray() {
  close(']');
  return *this;
}

TextWriter& TextWriter::key(Key name) {
  separate();
  char* out = quote(room(name.name().size() + 8));
  std::memcpy(out, name.name().data(), name.name().size());
  out = quote(out + name.name().size());
  *out++ = ':';
  advance(out);
  comma_ = false;
  return *this;
}

TextWriter& TextWriter::text(std::string_view value) {
  separate();
  quoted(value);
  wrote();
  return *this;
}

TextWriter& TextWriter::integer(std::int64_t value) {
  separate();
  advance(numberAt(room(32), value));
  wrote();
  return *this;
}

TextWriter& TextWriter::unsignedInteger(std::uint64_t value) {
  separate();
  advance(numberAt(room(32), value));
  wrote();
  return *this;
}

TextWriter& TextWriter::number(double value) {
  if (!std::isfinite(value)) return null();
  separate();
  advance(numberAt(room(32), value));
  wrote();
  return *this;
}

TextWriter& TextWriter::boolean(bool value) {
  separate();
  put(value ? "true" : "false");
  wrote();
  return *this;
}

TextWriter& TextWriter::null() {
  separate();
  put("null");
  wrote();
  return *this;
}

}  // namespace kalverin::json
