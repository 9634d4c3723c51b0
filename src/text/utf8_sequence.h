// UTF-8 sequences checked where they stand in a text.
#pragma once

#include <cstddef>
#include <string_view>

namespace kalverin::text {

struct Utf8Sequence {
  std::size_t length;  // of the whole sequence, or of its longest valid start when it is broken
  bool valid;
};

// The sequence starting at `pos`, which is inside `text`.
Utf8Sequence utf8SequenceAt(std::string_view text, std::size_t pos);

bool isValidUtf8(std::string_view text);

// The longest start of `text` of at most `limit` bytes that splits no sequence.
std::string_view utf8Prefix(std::string_view text, std::size_t limit);

}  // namespace kalverin::text
