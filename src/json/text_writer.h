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

 private:
  // A comma before every value but the first of its container, and none after a key.
  void separate();
  void quoted(std::string_view value);

  std::string out_;
  std::vector<bool> firstInLevel_;
  bool afterKey_ = false;
};

}  // namespace kalverin::json
