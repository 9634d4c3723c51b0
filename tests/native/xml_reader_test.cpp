/*
 * Tests the pull reader by writing its events as one line of text and comparing that with the
 * expected line. trace drives PullReader until the input ends or an error stops it, so a row shows
 * both what was delivered before a fault and the fault's message. Byte positions in the messages
 * count from the start of the input. unescape and skipElement are tested directly.
 */
#include "xml/xml_reader.h"

#include <gtest/gtest.h>

namespace kalverin::xml {
namespace {

// The events of a whole document as one line: S(name)[attr=raw] for a start
// tag, M for an empty tag, E for an end tag, T for text, C for CDATA, "!" and
// the message for an error, I(target|data) for a processing instruction when asked for.
std::string trace(std::string_view input, bool reportInstructions = false) {
  PullReader reader(input, reportInstructions);
  std::string out;
  while (true) {
    const auto& e = reader.next();
    auto attributes = [&] {
      std::string list;
      for (const auto& a : reader.attributes())
        list += "[" + std::string(a.localName()) + "=" + std::string(a.raw) + "]";
      // A faulty attribute does not stop the reader; its error is listed after the attributes that
      // were good.
      if (reader.attributeError()) list += "[!" + reader.attributeError()->message() + "]";
      return list;
    };
    switch (e.kind) {
      case EventKind::Start:
        out += "S(" + std::string(e.localName()) + ")" + attributes() + " ";
        break;
      case EventKind::Empty:
        out += "M(" + std::string(e.localName()) + ")" + attributes() + " ";
        break;
      case EventKind::End:
        out += "E(" + std::string(e.localName()) + ") ";
        break;
      case EventKind::Text:
        out += "T(" + std::string(e.text) + ") ";
        break;
      case EventKind::CData:
        out += "C(" + std::string(e.text) + ") ";
        break;
      case EventKind::Instruction:
        out += "I(" + std::string(e.name) + "|" + std::string(e.text) + ") ";
        break;
      case EventKind::Eof:
        return out + "Eof";
      case EventKind::Error:
        return out + "!" + reader.error().message();
    }
  }
}

// Text loses the white space at its ends and vanishes if nothing else is left, while CDATA keeps
// its spaces. A ">" inside a quoted entity value or a comment does not close the DOCTYPE. Elements
// still open when the input ends are no error: "<a><b>cut" finishes with Eof.
TEST(XmlReader, DeliversElementsAttributesAndTrimmedText) {
  struct Case {
    std::string input;
    std::string events;
  } cases[] = {
      {"<?xml version=\"1.0\"?>\n<!-- note --><a x=\"1\" y='t w'>  hi  there \n</a>",
       "S(a)[x=1][y=t w] T(hi  there) E(a) Eof"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>", "M(a) Eof"},
      {"<a>\n  <b/>\n  <?pi x?><c></c>\n</a>trailing", "S(a) M(b) S(c) E(c) E(a) T(trailing) Eof"},
      {"<!DOCTYPE a [<!ENTITY e \"x>y\"> <!-- ] > --> ]><a>&e;</a>", "S(a) T(&e;) E(a) Eof"},
      {"<a><![CDATA[ <b> ]]></a>", "S(a) C( <b> ) E(a) Eof"},
      {"<g:a xmlns:g=\"u\" g:Name=\"n\"/>", "M(a)[xmlns:g=u][Name=n] Eof"},
      {"<a attr = \"v>w\" >x</a>", "S(a)[attr=v>w] T(x) E(a) Eof"},
      {"<a><b>cut", "S(a) S(b) T(cut) Eof"},
      {"", "Eof"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(trace(c.input), c.events);
  }
}

TEST(XmlReader, ReportsProcessingInstructionsWhenAskedFor) {
  const std::string input = "<?xml version=\"1.0\"?><a><?app 1 {\"x\":\"<\"}?><?bare?>\n<?app\n\t two ?></a>";
  // Unless asked for, instructions are passed over silently, and the XML declaration counts as
  // one.
  EXPECT_EQ(trace(input), "S(a) E(a) Eof");
  // The white space between target and data is dropped, line breaks included, but space before the
  // closing "?>" stays, as in "two ".
  EXPECT_EQ(trace(input, true), "I(xml|version=\"1.0\") S(a) I(app|1 {\"x\":\"<\"}) I(bare|) I(app|two ) E(a) Eof");
  EXPECT_EQ(trace("<a><?app x", true), "S(a) !unexpected end of input at byte 3: processing instruction not closed");
}

// Unclosed markup is reported where it began, not where the input ran out: in "<a><b x=\"1" that
// is byte 3, the "<" of b. End tags are compared with their prefix, so </y:a> does not close
// <x:a>, although the events show only the local name.
TEST(XmlReader, StopsAtMalformedMarkup) {
  struct Case {
    std::string input;
    std::string events;
  } cases[] = {
      {"<a><b></a>", "S(a) S(b) !Expecting </b> found </a>"},
      {"<x:a></y:a>", "S(a) !Expecting </x:a> found </y:a>"},
      {"</a>", "!end tag without an open element at byte 0: `</a>`"},
      {"<a><b x=\"1", "S(a) !unexpected end of input at byte 3: tag `b` not closed"},
      {"<a><!-- open", "S(a) !unexpected end of input at byte 3: comment not closed"},
      {"<a><![CDATA[x</a>", "S(a) !unexpected end of input at byte 3: CDATA section not closed"},
      {"<!DOCTYPE a [", "!unexpected end of input at byte 0: DOCTYPE not closed"},
      {"<!ELEMENT a>", "!malformed markup at byte 0: `<!` starts no comment, CDATA section or DOCTYPE"},
      {"<1a/>", "!malformed name at byte 1: `<` not followed by a name"},
      {"<a\"b\"/>", "!malformed name at byte 2: unexpected character after element name `a`"},
      {"<a></a >", "S(a) E(a) Eof"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(trace(c.input), c.events);
  }
}

TEST(XmlReader, RefusesElementsNestedDeeperThanItsLimit) {
  // Leaves its elements open, as depth alone matters here. The empty <b/> at the end shows that
  // such a tag is still accepted when the limit is reached.
  auto nested = [](std::size_t depth) {
    std::string xml;
    for (std::size_t i = 0; i < depth; ++i) xml += "<a>";
    return xml + "<b/>";
  };
  EXPECT_TRUE(trace(nested(kMaxDepth)).ends_with("S(a) M(b) Eof"));
  const std::string deeper = trace(nested(kMaxDepth + 1));
  // The first 256 tags of three bytes each fill bytes 0 to 767, so the tag that is one too deep
  // starts at 256 × 3 = 768.
  EXPECT_EQ(deeper.substr(deeper.find('!')),
            "!elements nested too deep at byte 768: `a` opens level 257");
}

// Of a repeated attribute the first value stays. A missing or unquoted value is reported at the
// attribute's name, a "<" at its own place inside the value.
TEST(XmlReader, KeepsGoodAttributesBesideABadOne) {
  struct Case {
    std::string input;
    std::string events;
  } cases[] = {
      {"<a x=\"1\" x=\"2\" y=\"3\"/>", "M(a)[x=1][y=3][!duplicate attribute at byte 9: `x`] Eof"},
      {"<a x y=\"3\"/>", "M(a)[y=3][!malformed attribute at byte 3: attribute `x` has no value] Eof"},
      {"<a x=1 y=\"3\"/>", "M(a)[y=3][!malformed attribute at byte 3: value of attribute `x` is not quoted] Eof"},
      {"<a x=\"<\" y=\"3\"/>", "M(a)[y=3][!malformed attribute at byte 6: `<` in the value of attribute `x`] Eof"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(trace(c.input), c.events);
  }
  std::string many = "<a";
  for (int i = 0; i < 40; ++i) many += " n" + std::to_string(i) + "=\"v\"";
  // Past the first few attributes the repeat is found through a set.
  auto events = trace(many + " n39=\"w\"/>");
  // "<a" takes 2 bytes, n0 to n9 take 7 each and n10 to n39 take 8 each, 312 in all; after one
  // space the repeated name stands at byte 313.
  EXPECT_EQ(events.substr(events.find("[!")), "[!duplicate attribute at byte 313: `n39`] Eof");
}

TEST(XmlReader, ReplacesOnlyPredefinedEntitiesAndCharacterReferences) {
  struct Case {
    std::string raw;
    std::string decoded;
  } cases[] = {
      {" A &amp; B ", " A & B "},
      {"&lt;&gt;&apos;&quot;", "<>'\""},
      {"&#65;&#x42;&#x1F600;", "AB\xF0\x9F\x98\x80"},
      {"&nbsp;", "!bad entity or character reference at byte 10: unknown entity `&nbsp;`"},
      {"a &amp b", "!bad entity or character reference at byte 12: `&` without a closing `;`"},
      {"&#xD800;", "!bad entity or character reference at byte 10: invalid character reference `&#xD800;`"},
      {"&#0;", "!bad entity or character reference at byte 10: invalid character reference `&#0;`"},
      {"&#;", "!bad entity or character reference at byte 10: invalid character reference `&#;`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    std::string scratch;
    // The 10 is where the raw text starts in its document and is added to error positions: the "&"
    // in "a &amp b" has index 2, so byte 12 is reported.
    const auto decoded = unescape(c.raw, 10, scratch);
    EXPECT_EQ(decoded ? std::string(*decoded) : "!" + decoded.failure().message(), c.decoded);
  }
}

TEST(XmlReader, SkipsAWholeElement) {
  PullReader reader("<a><b><c>x</c><b/></b><d/></a>");
  reader.next();
  // The second call leaves the reader on the start of b, the element to be skipped.
  reader.next();
  ASSERT_TRUE(reader.skipElement());
  // The inner <b/> must not be taken for the end of the outer b, or the next event would not be d.
  EXPECT_EQ(reader.next().localName(), "d");
  PullReader cut("<a><b>");
  cut.next();
  // The input ends before b is closed, so there is no whole element to skip.
  EXPECT_FALSE(cut.skipElement());
}

}  // namespace
}  // namespace kalverin::xml
