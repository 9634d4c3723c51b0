/*
 * Checks a strict JSON reader that hands out one value of a wanted type at a time and refuses
 * other input with a message and a place. A helper opens a reader on a whole text, makes one read,
 * demands that nothing follows and turns the value or the refusal into a single string, so a table
 * can set inputs beside expected strings. A second test drives the reader by hand through an
 * object, key by key, to compare the raw text of skipped values and to probe very deep nesting.
 */
#include "json/strict_reader.h"

#include <gtest/gtest.h>

namespace kalverin::json {
namespace {

// Names the reader call readAs makes, so that a table row can carry it as data.
enum class Read { Text, U32, U64, I64, F64, Bool, Skip };

constexpr ReaderRules kShallow{2, "no low surrogate follows"};

// What one read of the whole text gives, or "refused: " and the reader's text.
std::string readAs(Read read, const std::string& text, ReaderRules rules = kShallow) {
  StrictReader in(text, rules);
  try {
    std::string value;
    switch (read) {
      case Read::Text: value = in.readString(); break;
      case Read::U32: value = std::to_string(in.readU32()); break;
      case Read::U64: value = std::to_string(in.readU64()); break;
      case Read::I64: value = std::to_string(in.readI64()); break;
      // std::to_string prints a double with six decimals, so -0.5 is expected as "-0.500000".
      case Read::F64: value = std::to_string(in.readF64()); break;
      case Read::Bool: value = in.readBool() ? "true" : "false"; break;
      // A skip leaves the value empty, so "" in the table means that the text was accepted.
      case Read::Skip: in.skipValue(); break;
    }
    // Must run inside the try: `1 2` reads its first value without trouble and is refused only
    // here, at column 3.
    in.finish();
    return value;
  } catch (const Refusal& refusal) {
    return std::string("refused: ") + refusal.what();
  }
}

// Columns count bytes from 1. A scalar of the wrong type is placed at its last byte (`12345` at
// column 5), a sequence at its opening bracket, and an empty text at column 0. Numbers are quoted
// as parsed, not as written: `2.50` is reported as `2.5` and `1e2` as `100.0`. The last row gives
// its length, since a plain literal would end at the NUL byte it is about.
TEST(StrictJsonReader, ReadsTypedValuesAndPlacesEveryRefusal) {
  const struct {
    Read read;
    std::string text;
    std::string expected;
  } cases[] = {
      {Read::Skip, "[[]]", ""},
      {Read::Skip, "[[[]]]", "refused: recursion limit exceeded at line 1 column 3"},
      {Read::Skip, R"({"a":{"b":1}})", ""},
      {Read::Skip, R"({"a":{"b":{}}})", "refused: recursion limit exceeded at line 1 column 11"},
      {Read::Text, R"("\ud800x")", "refused: no low surrogate follows at line 1 column 7"},
      {Read::Text, R"("\ud83d\udca1")", "\xF0\x9F\x92\xA1"},
      {Read::Text, R"("\udca1")", "refused: lone leading surrogate in hex escape at line 1 column 7"},
      {Read::Text, "\"a\xC3\xA9\"", "a\xC3\xA9"},
      {Read::Text, "\"a\xED\xA0\x80\"", "refused: invalid unicode code point at line 1 column 3"},
      {Read::Text, "12345", "refused: invalid type: integer `12345`, expected a string at line 1 column 5"},
      {Read::Text, "\n  true", "refused: invalid type: boolean `true`, expected a string at line 2 column 6"},
      {Read::Text, "[1]", "refused: invalid type: sequence, expected a string at line 1 column 1"},
      {Read::U32, "4294967295", "4294967295"},
      {Read::U32, "4294967296", "refused: invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
      {Read::U32, "2.50", "refused: invalid type: floating point `2.5`, expected u32 at line 1 column 4"},
      {Read::U64, "18446744073709551615", "18446744073709551615"},
      {Read::U64, "-3", "refused: invalid value: integer `-3`, expected u64 at line 1 column 2"},
      {Read::I64, "-9223372036854775808", "-9223372036854775808"},
      {Read::I64, "1e2", "refused: invalid type: floating point `100.0`, expected i64 at line 1 column 3"},
      {Read::F64, "-0.5", "-0.500000"},
      {Read::F64, "01", "refused: invalid number at line 1 column 2"},
      {Read::Bool, "null", "refused: invalid type: null, expected a boolean at line 1 column 4"},
      {Read::Bool, "tru", "refused: EOF while parsing a value at line 1 column 3"},
      {Read::Skip, "[1,]", "refused: trailing comma at line 1 column 4"},
      {Read::Skip, "[1 2]", "refused: expected `,` or `]` at line 1 column 4"},
      {Read::Skip, R"({"a" 1})", "refused: expected `:` at line 1 column 6"},
      {Read::Skip, "{1:2}", "refused: key must be a string at line 1 column 2"},
      {Read::Skip, "", "refused: EOF while parsing a value at line 1 column 0"},
      {Read::Skip, "1 2", "refused: trailing characters at line 1 column 3"},
      {Read::Skip, std::string("1\0", 2), "refused: trailing characters at line 1 column 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(readAs(c.read, c.text), c.expected) << c.text;
}

// A skip takes no stack per level: a million open arrays within a rule that allows them are
// skipped, and one more than the rule allows is refused where it opens.
TEST(StrictJsonReader, SkipsNestingAsDeepAsTheRulesAllowAndGivesItsText) {
  const std::size_t depth = 1000000;
  const std::string deep = std::string(depth, '[') + std::string(depth, ']');
  const std::string text = R"({"a": )" + deep + R"(, "b": {"c": "\u00e9x", "d": [1, true, null]} })";
  // One level more than the arrays need, because the object around them takes a level too.
  StrictReader in(text, {depth + 1, "no low surrogate follows"});
  in.beginObject("a map");
  EXPECT_EQ(in.nextKey(), "a");
  // Compared with == inside EXPECT_TRUE, so a failure does not print two texts of two million
  // characters.
  EXPECT_TRUE(in.skipValueText() == deep);
  EXPECT_EQ(in.nextKey(), "b");
  // The text comes back raw: the escape is not decoded and the inner blanks stay, but the blank
  // after the colon is not part of it.
  EXPECT_EQ(in.skipValueText(), R"({"c": "\u00e9x", "d": [1, true, null]})");
  EXPECT_EQ(in.nextKey(), std::nullopt);
  in.finish();
  // Here the arrays stand alone. With 999999 levels allowed, the bracket at column 1000000 is the
  // first one too many.
  EXPECT_EQ(readAs(Read::Skip, deep, {depth - 1, "no low surrogate follows"}),
            "refused: recursion limit exceeded at line 1 column " + std::to_string(depth));
}

}  // namespace
}  // namespace kalverin::json
