#include "json/text_writer.h"

#include <charconv>
#include <cmath>

#include "text/utf8_sequence.h"

namespace kalverin::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c >= 0x80; }

void escapeAscii(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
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

void TextWriter::quoted(std::string_view value) {
  out_ += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < value.size();) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (!needsEscape(c)) {
      ++i;
      continue;
    }
    out_.append(value.substr(run, i - run));
    if (c < 0x80) {
      escapeAscii(out_, c);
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
  out_ += '"';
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
