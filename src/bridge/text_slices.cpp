#include "bridge/text_slices.h"

namespace kalverin::bridge {

namespace {

bool continuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::size_t firstSliceLength(std::string_view text, std::size_t most) {
  if (text.size() <= most) return text.size();
  std::size_t length = most;
  // A character is at most four bytes; further back the text is no UTF-8, and any cut will do.
  while (length > 0 && most - length < 3 && continuesCharacter(text[length])) --length;
  return length == 0 || continuesCharacter(text[length]) ? most : length;
}

}  // namespace kalverin::bridge
