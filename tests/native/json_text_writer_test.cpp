/*
 * Checks a writer that builds compact JSON through chained calls, above all how it escapes texts.
 * A small document and a table of escapes are compared with literal results. The last test sets
 * the writer against a plain escape done byte by byte, over random texts and a few very long ones,
 * both as ordinary JSON and as JSON placed inside another JSON string. The finished text is moved
 * out of the writer at the end.
 */
#include "json/text_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "text/utf8_sequence.h"

namespace kalverin::json {
namespace {

TEST(JsonTextWriter, WritesCompactJsonThatReadsBack) {
  TextWriter out;
  out.beginObject();
  out.key("empty").beginObject().endObject();
  out.key("list").beginArray().integer(-3).unsignedInteger(4294967295u).boolean(true).null().endArray();
  out.key("nested").beginArray().beginArray().endArray().beginObject().key("a").number(0.5).endObject().endArray();
  // JSON has no form for NaN or infinity, so both are expected as null. A whole double loses its
  // fraction: 100.0 becomes 100.
  out.key("numbers").beginArray().number(100.0).number(1e-7).number(0.3127).number(NAN).number(INFINITY).endArray();
  out.endObject();
  const std::string text = std::move(out).take();
  EXPECT_EQ(text,
            R"({"empty":{},"list":[-3,4294967295,true,null],"nested":[[],{"a":0.5}],)"
            R"("numbers":[100,1e-07,0.3127,null,null]})");
  // Exact equality is meant: the shortened digits must still parse to the same double.
  EXPECT_EQ(nlohmann::json::parse(text)["numbers"][2].get<double>(), 0.3127);
}

// The slash and valid UTF-8 pass unchanged. A broken sequence costs one U+FFFD for each byte, so
// the two bytes of the cut one give two. The text with a NUL states its length, 9, to keep what
// follows the NUL.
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

// The JSON string of `in` byte by byte: specials escaped, each byte of a broken sequence a
// U+FFFD; inside a string every quote and backslash of that escaped once more.
std::string plainlyQuoted(std::string_view in, bool insideString) {
  std::string out = "\"";
  for (std::size_t i = 0; i < in.size();) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c >= 0x80) {
      const auto sequence = text::utf8SequenceAt(in, i);
      // A broken sequence advances by a single byte, so the bytes after it are judged afresh and
      // may start a valid sequence.
      out += sequence.valid ? std::string(in.substr(i, sequence.length)) : "\xEF\xBF\xBD";
      i += sequence.valid ? sequence.length : 1;
      continue;
    }
    const char* named = c == '"' ? "\\\"" : c == '\\' ? "\\\\" : c == '\b' ? "\\b" : c == '\f' ? "\\f"
                        : c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : nullptr;
    char unicode[8];
    // Six characters and the terminator fit the buffer, since bytes from 0x80 up have already been
    // handled above.
    std::snprintf(unicode, sizeof unicode, "\\u%04x", c);
    out += named ? named : c < 0x20 ? unicode : std::string(1, static_cast<char>(c));
    ++i;
  }
  out += '"';
  if (!insideString) return out;
  std::string again;
  // The outer quotes are escaped as well: a text of one quote is first `"\""` and then `\"\\\"\"`.
  for (const char c : out) {
    if (c == '"' || c == '\\') again += '\\';
    again += c;
  }
  return again;
}

// Texts of every length made of pieces that need no escape, need one, or are (broken) UTF-8
// sequences, some long enough to be escaped in several stretches, with a sequence across them.
TEST(JsonTextWriter, EscapesEveryTextAsAByteByByteEscapeDoes) {
  // Neighbouring pieces can also join: the cut "\xF0\x9F" followed twice by "\xBF" becomes a valid
  // sequence.
  const std::vector<std::string> pieces = {
      "a", "Base7", "{1,0,0,0}", "/", "\"", "\\", std::string(1, '\0'), "\x01", "\n", "\t", "\x1f", "\x7f",
      "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x92\xA1", "\xE9", "\xF0\x9F", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
      "\xBF", "\xEF\xBF\xBD"};
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(42);
  std::vector<std::string> texts = {""};
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const int count = static_cast<int>(random() % 24);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    texts.push_back(text);
  }
  // These offsets put the four-byte sequence across or right at a multiple of 65536: from 65534 it
  // covers bytes 65534 to 65537. The long tail then runs past the next multiple before its
  // backslash.
  for (const std::size_t at : {65534u, 65535u, 65536u, 131071u})
    texts.push_back(std::string(at, 'x') + "\xF0\x9F\x92\xA1\"\xE9" + std::string(70000, 'y') + "\\");
  for (const bool inside : {false, true}) {
    for (const auto& text : texts) {
      TextWriter out(inside);
      out.beginArray().text(text).endArray();
      ASSERT_EQ(std::move(out).take(), "[" + plainlyQuoted(text, inside) + "]")
          << "inside a string: " << inside << ", text of " << text.size() << " bytes";
    }
  }
}

}  // namespace
}  // namespace kalverin::json
