#include "json/text_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace kalverin::json {
namespace {

TEST(JsonTextWriter, WritesCompactJsonThatReadsBack) {
  TextWriter out;
  out.beginObject();
  out.key("empty").beginObject().endObject();
  out.key("list").beginArray().integer(-3).unsignedInteger(4294967295u).boolean(true).null().endArray();
  out.key("nested").beginArray().beginArray().endArray().beginObject().key("a").number(0.5).endObject().endArray();
  out.key("numbers").beginArray().number(100.0).number(1e-7).number(0.3127).number(NAN).number(INFINITY).endArray();
  out.endObject();
  const std::string text = std::move(out).take();
  EXPECT_EQ(text,
            R"({"empty":{},"list":[-3,4294967295,true,null],"nested":[[],{"a":0.5}],)"
            R"("numbers":[100,1e-07,0.3127,null,null]})");
  EXPECT_EQ(nlohmann::json::parse(text)["numbers"][2].get<double>(), 0.3127);
}

TEST(JsonTextWriter, EscapesTextsAsJsonRequires) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", R"("plain")"},
      {"quote \" backslash \\ slash /", R"("quote \" backslash \\ slash /")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("nul\0unit\x1f", 9), R"("nul\u0000unit\u001f")"},
      {"caf\xC3\xA9 \xF0\x9F\x92\xA1", "\"caf\xC3\xA9 \xF0\x9F\x92\xA1\""},
      {"latin \xE9!", "\"latin \xEF\xBF\xBD!\""},
      {"cut \xF0\x9F", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    TextWriter out;
    out.text(c.in);
    const std::string text = std::move(out).take();
    EXPECT_EQ(text, c.out) << c.in;
    EXPECT_NO_THROW(nlohmann::json::parse(text)) << text;
  }
}

}  // namespace
}  // namespace kalverin::json
