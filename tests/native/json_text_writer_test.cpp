#include "json/text_writer.h"

#include <gtest/gtest.h>

#include <limits>

namespace kalverin::json {
namespace {

TEST(JsonTextWriter, WritesCompactTextWithSeparators) {
  TextWriter out;
  out.beginObject().key("a").beginArray().number(std::uint64_t{1}).null().beginObject().endObject();
  out.beginArray().endArray().endArray().key("b").string("x").endObject();
  EXPECT_EQ(out.text(), R"({"a":[1,null,{},[]],"b":"x"})");
}

TEST(JsonTextWriter, EscapesAndWritesNumbersAsTheJsonLibrary) {
  const struct {
    std::string text;
    std::string written;
  } strings[] = {
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
      {"\u00e9\u20ac\U0001F600", "\"\u00e9\u20ac\U0001F600\""},
      {"a\xff" "b\xe2\x82" "c\xed\xa0\x80", "\"a\uFFFDb\uFFFDc\uFFFD\uFFFD\uFFFD\""},
  };
  for (const auto& c : strings) {
    TextWriter out;
    EXPECT_EQ(out.string(c.text).text(), c.written) << c.text;
  }
  const struct {
    double value;
    const char* written;
  } numbers[] = {
      {2, "2.0"}, {0, "0.0"}, {-0.0, "-0.0"}, {0.1f, "0.10000000149011612"}, {1e20, "1e+20"},
      {std::numeric_limits<double>::infinity(), "null"}, {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const auto& c : numbers) {
    TextWriter out;
    EXPECT_EQ(out.number(c.value).text(), c.written) << c.value;
  }
}

}  // namespace
}  // namespace kalverin::json
