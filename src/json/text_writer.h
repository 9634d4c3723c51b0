// JSON text written straight into a string, for answers too large to build as a tree first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalverin::json {

// Compact JSON, keys in the order written. Invalid UTF-8 in texts becomes U+FFFD,
// and a number that is not finite is written as null.
class TextWriter {
 public:
  // `insideString`: the text is written as the content of a JSON string (every quote and
  // backslash escaped once more), for a document that travels as text inside another.
  explicit TextWriter(bool insideString = false) : insideString_(insideString) {}

  // Room for `bytes` of text; a large answer then grows in one step.
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  TextWriter& beginObject();
  TextWriter& endObject();
  TextWriter& beginArray();
  TextWriter& endArray();
  TextWriter& key(std::string_view name);
  TextWriter& text(std::string_view value);
  TextWriter& integer(std::int64_t value);
  TextWriter& unsignedInteger(std::uint64_t value);
  TextWriter& number(double value);
  TextWriter& boolean(bool value);
  TextWriter& null();

  std::string take() && { return std::move(out_); }
  // The text written since the last drain, handed to `sink` and forgotten, so a long text
  // can go out piece by piece.
  std::size_t size() const { return out_.size(); }
  template <class Sink>
  void drain(Sink&& sink) {
    sink(std::string_view(out_));
    out_.clear();
  }

 private:
  // A comma before every value but the first of its container, and none after a key.
  void separate();
  void quoted(std::string_view value);
  void quote();
  void escape(unsigned char c);

  std::string out_;
  std::vector<bool> firstInLevel_;
  bool afterKey_ = false;
  bool insideString_;
};

}  // namespace kalverin::json
