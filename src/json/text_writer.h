// Compact JSON text written as it goes, for documents too large to build as a
// tree first. Keys are written in the order they are given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalverin::json {

class TextWriter {
 public:
  TextWriter& beginObject();
  TextWriter& endObject();
  TextWriter& beginArray();
  TextWriter& endArray();
  // The key of the next value of the open object.
  TextWriter& key(std::string_view name);

  // Escaped as the JSON library escapes; a byte that starts no valid UTF-8 sequence
  // and the valid start of a broken one become U+FFFD.
  TextWriter& string(std::string_view text);
  TextWriter& number(std::uint64_t value);
  // As the JSON library writes a double ("2.0", "0.1"); null when it is not finite.
  TextWriter& number(double value);
  TextWriter& null();

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void beforeValue();

  std::string out_;
  std::vector<bool> empty_;  // one per open array or object: nothing written in it yet
  bool afterKey_ = false;
};

}  // namespace kalverin::json
