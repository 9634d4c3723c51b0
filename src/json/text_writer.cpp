#include "json/text_writer.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "text/utf8_sequence.h"

namespace kalverin::json {
namespace {

void appendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const text::Utf8Sequence sequence = text::utf8SequenceAt(text, i);
      out.append(sequence.valid ? text.substr(i, sequence.length) : std::string_view("\xEF\xBF\xBD"));
      i += sequence.length;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

}  // namespace

void TextWriter::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!empty_.empty()) {
    if (!empty_.back()) out_ += ',';
    empty_.back() = false;
  }
}

TextWriter& TextWriter::beginObject() {
  beforeValue();
  out_ += '{';
  empty_.push_back(true);
  return *this;
}

TextWriter& TextWriter::endObject() {
  out_ += '}';
  empty_.pop_back();
  return *this;
}

TextWriter& TextWriter::beginArray() {
  beforeValue();
  out_ += '[';
  empty_.push_back(true);
  return *this;
}

TextWriter& TextWriter::endArray() {
  out_ += ']';
  empty_.pop_back();
  return *this;
}

TextWriter& TextWriter::key(std::string_view name) {
  beforeValue();
  appendEscaped(out_, name);
  out_ += ':';
  afterKey_ = true;
  return *this;
}

TextWriter& TextWriter::string(std::string_view text) {
  beforeValue();
  appendEscaped(out_, text);
  return *this;
}

TextWriter& TextWriter::number(std::uint64_t value) {
  beforeValue();
  out_ += std::to_string(value);
  return *this;
}

TextWriter& TextWriter::number(double value) {
  if (!std::isfinite(value)) return null();
  beforeValue();
  out_ += nlohmann::json(value).dump();
  return *this;
}

TextWriter& TextWriter::null() {
  beforeValue();
  out_ += "null";
  return *this;
}

}  // namespace kalverin::json
