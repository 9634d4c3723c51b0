#include "json/text_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "text/utf8_sequence.h"

namespace kalverin::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c >= 0x80; }

// Whether any of the eight bytes needs escaping (or is not ASCII), all tested at once.
bool anyNeedsEscape(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  const auto zeroByte = [&](std::uint64_t v) { return (v - ones) & ~v & highs; };
  return ((w | ((w - 0x20 * ones) & ~w)) & highs) != 0 || zeroByte(w ^ ('"' * ones)) != 0 ||
         zeroByte(w ^ ('\\' * ones)) != 0;
}

// The escape sequence of an ASCII character that JSON strings may not hold as it is.
std::string_view escapeOf(unsigned char c, char (&unicode)[6]) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default:
      unicode[0] = '\\';
      unicode[1] = 'u';
      unicode[2] = unicode[3] = '0';
      unicode[4] = kHex[c >> 4];
      unicode[5] = kHex[c & 0xF];
      return std::string_view(unicode, 6);
  }
}

template <class T>
void appendNumber(std::string& out, T value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace

void TextWriter::separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (firstInLevel_.empty()) return;
  if (!firstInLevel_.back()) out_ += ',';
  firstInLevel_.back() = false;
}

void TextWriter::quote() {
  if (insideString_) out_ += '\\';
  out_ += '"';
}

void TextWriter::escape(unsigned char c) {
  char unicode[6];
  for (const char e : escapeOf(c, unicode)) {
    if (insideString_ && (e == '"' || e == '\\')) out_ += '\\';
    out_ += e;
  }
}

void TextWriter::quoted(std::string_view value) {
  quote();
  std::size_t run = 0;
  for (std::size_t i = 0; i < value.size();) {
    std::uint64_t word;
    if (i + 8 <= value.size() && (std::memcpy(&word, value.data() + i, 8), !anyNeedsEscape(word))) {
      i += 8;
      continue;
    }
    const auto c = static_cast<unsigned char>(value[i]);
    if (!needsEscape(c)) {
      ++i;
      continue;
    }
    out_.append(value.substr(run, i - run));
    if (c < 0x80) {
      escape(c);
      ++i;
    } else {
      const text::Utf8Sequence sequence = text::utf8SequenceAt(value, i);
      if (sequence.valid) out_.append(value.substr(i, sequence.length));
      else out_ += "\xEF\xBF\xBD";
      i += sequence.valid ? sequence.length : 1;
    }
    run = i;
  }
  out_.append(value.substr(run));
  quote();
}

TextWriter& TextWriter::beginObject() {
  separate();
  out_ += '{';
  firstInLevel_.push_back(true);
  return *this;
}

TextWriter& TextWriter::endObject() {
  out_ += '}';
  firstInLevel_.pop_back();
  return *this;
}

TextWriter& TextWriter::beginArray() {
  separate();
  out_ += '[';
  firstInLevel_.push_back(true);
  return *this;
}

TextWriter& TextWriter::endArray() {
  out_ += ']';
  firstInLevel_.pop_back();
  return *this;
}

TextWriter& TextWriter::key(std::string_view name) {
  separate();
  quoted(name);
  out_ += ':';
  afterKey_ = true;
  return *this;
}

TextWriter& TextWriter::text(std::string_view value) {
  separate();
  quoted(value);
  return *this;
}

TextWriter& TextWriter::integer(std::int64_t value) {
  separate();
  appendNumber(out_, value);
  return *this;
}

TextWriter& TextWriter::unsignedInteger(std::uint64_t value) {
  separate();
  appendNumber(out_, value);
  return *this;
}

TextWriter& TextWriter::number(double value) {
  if (!std::isfinite(value)) return null();
  separate();
  appendNumber(out_, value);
  return *this;
}

TextWriter& TextWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
  return *this;
}

TextWriter& TextWriter::null() {
  separate();
  out_ += "null";
  return *this;
}

}  // namespace kalverin::json
