#include "bridge/text_slices.h"

#include <gtest/gtest.h>

#include <string>

namespace kalverin::bridge {
namespace {

TEST(TextSlices, ASliceEndsOnAWholeCharacter) {
  const struct {
    std::string text;
    std::size_t most;
    std::size_t length;
  } cases[] = {
      {"abc", 8, 3},                          // shorter: all of it
      {"abcdef", 4, 4},                       // ASCII: any cut
      {"ab\xc3\xa9z", 3, 2},                  // é would be cut after its first byte
      {"a\xf0\x9f\x8e\xadz", 4, 1},           // a four-byte character cut after three
      {"a\xf0\x9f\x8e\xadz", 5, 5},           // or ending just where the slice does
      {"\x80\x80\x80\x80\x80\x80", 5, 5},     // no UTF-8: cut where asked
  };
  for (const auto& c : cases) EXPECT_EQ(firstSliceLength(c.text, c.most), c.length) << c.text << " " << c.most;
}

TEST(TextSlices, SlicesOfALongTextJoinToIt) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "caf\xc3\xa9 \xf0\x9f\x8e\xad ";
  std::string joined;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t length = firstSliceLength(rest, 1000);
    if (length < rest.size()) {
      ASSERT_GT(length, 996u);
      ASSERT_NE(static_cast<unsigned char>(rest[length]) & 0xC0, 0x80);  // the next one starts a character
    }
    joined += rest.substr(0, length);
    rest.remove_prefix(length);
  }
  EXPECT_EQ(joined, text);
}

}  // namespace
}  // namespace kalverin::bridge
