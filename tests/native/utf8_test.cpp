/*
 * Checks isValidUtf8 with faults at the start, in the middle and at the end of longer ASCII runs.
 */
#include "text/utf8_sequence.h"

#include <gtest/gtest.h>

#include <string>

namespace kalverin::text {
namespace {

TEST(Utf8, TellsValidTextWhereverAFaultStandsInItsRunsOfAscii) {
  // Nineteen is no multiple of 4, 8 or 16, so a check working in blocks of these sizes also meets
  // a remainder.
  const std::string ascii(19, 'a');
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {ascii, true},
      {ascii + "caf\xc3\xa9" + ascii + "\xf0\x9f\x8e\xad", true},
      {"\xff" + ascii, false},
      {ascii.substr(0, 8) + "\x80" + ascii, false},
      {ascii.substr(0, 5) + "\xed\xa0\x80" + ascii, false},  // a surrogate
      {ascii + "\xe2\x82", false},                            // cut at the end
      {ascii + "\xc0\xaf", false},                            // overlong
  };
  for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace kalverin::text
