/*
 * Feeds short GDTF descriptions to the reader and pins which are refused, with the exact message,
 * and what the others become. The refusals and the accepted inputs are two tables that belong
 * together: several rules, such as the nesting limit and stray text in a wheel, have one case on
 * each side. Both go through simplifiedFixture(), which gives the fixture type as an object or, on
 * failure, the message as a string. The last two tests look at what those tables do not show: the
 * model before it is written out, and the limit on the document's size.
 */
#include <gtest/gtest.h>

#include "gdtf/description_reader.h"
#include "gdtf_test_support.h"

namespace kalverin::gdtf {
namespace {

using test::fixtureXml;
using test::simplifiedFixture;

// Opens all levels before closing any, so each geometry lies inside the one before it and "g0" is
// the outermost. nested(2) gives g0 holding g1, both inside one Geometries element.
std::string nested(int levels) {
  std::string xml;
  for (int i = 0; i < levels; ++i) xml += "<Geometry Name=\"g" + std::to_string(i) + "\">";
  for (int i = 0; i < levels; ++i) xml += "</Geometry>";
  return "<Geometries>" + xml + "</Geometries>";
}

// The messages are compared whole, so the wording, the order of the listed names and the byte
// positions are all part of what callers get.
TEST(GdtfDescription, FailuresName) {
  // Element names are matched with case, so "laser" is refused although "Laser" is in this list.
  const std::string kinds =
      "one of `Geometry`, `Axis`, `Beam`, `GeometryReference`, `FilterBeam`, `FilterColor`, `FilterGobo`, "
      "`FilterShaper`, `Display`, `MediaServerLayer`, `MediaServerCamera`, `MediaServerMaster`, `WiringObject`, "
      "`Motor`, `Support`, `Magnet`, `LaserProtocol`, `Laser`, `Inventory`, `Structure`";
  // Repeated elements must stand side by side: an unknown element between two wheels makes the
  // later one a duplicate field. An attribute repeated as written is a duplicate attribute, but
  // "Name" beside "g:Name" is a duplicate field, as they clash only once the prefix is dropped.
  // Byte positions count from 0 at the start of the text: in the "&nbsp;" case "GDTF" takes bytes
  // 0 to 5, the value starts at 25 and the "&" is at 27. With the 33-byte DOCTYPE in front it
  // moves to 58, and the entity declared there stays unknown.
  struct Case {
    std::string xml;
    std::string message;
  } cases[] = {
      {fixtureXml("<Geometries><Geometry><Lens/></Geometry></Geometries>"),
       "unknown variant `Lens`, expected " + kinds},
      {fixtureXml("<Geometries><Axis><laser/></Axis></Geometries>"), "unknown variant `laser`, expected " + kinds},
      {fixtureXml("<Geometries> stray </Geometries>"), "unknown variant `$text`, expected " + kinds},
      {fixtureXml("<Wheels/><Models/><Wheels/>"), "duplicate field `Wheels`"},
      {"<GDTF><FixtureType/><FixtureType/></GDTF>", "duplicate field `FixtureType`"},
      {fixtureXml("<DMXModes><DMXMode/><Other/><DMXMode/></DMXModes>"), "duplicate field `DMXMode`"},
      {fixtureXml("<Wheels><Wheel/><Wheel/><X/><Wheel/></Wheels>"), "duplicate field `Wheel`"},
      {"<GDTF><FixtureType Name=\"a\" g:Name=\"b\"/></GDTF>", "duplicate field `@Name`"},
      {fixtureXml("<Models><Model Length=\"\"/></Models>"), "cannot parse float from empty string"},
      {fixtureXml("<Models><Model Width=\" 1\"/></Models>"), "invalid float literal"},
      {fixtureXml("<Models><Model Height=\"1,5\"/></Models>"), "invalid float literal"},
      {fixtureXml("<Models><Model Height=\"1e\"/></Models>"), "invalid float literal"},
      {fixtureXml("<PhysicalDescriptions><Properties><Weight Value=\"\"/></Properties></PhysicalDescriptions>"),
       "cannot parse float from empty string"},
      {fixtureXml("<Geometries><Geometry><WiringObject CosPhi=\"x\"/></Geometry></Geometries>"),
       "invalid float literal"},
      {fixtureXml("<Wheels><Wheel><Slot/>text<Slot/></Wheel></Wheels>"), "Expecting `Event::Start`"},
      {fixtureXml("<Wheels><Wheel><Slot/>text</Wheel></Wheels>"), "Expecting `Event::Start`"},
      {"text <GDTF/>", "Expecting `Event::Start`"},
      {"<?xml version=\"1.0\"?><!-- nothing -->", "Unexpected `Event::Eof`"},
      {"<GDTF><FixtureType><Wheels>", "Unexpected `Event::Eof`"},
      {"<GDTF><FixtureType><Other><Deeper>", "Unexpected `Event::Eof`"},
      {fixtureXml("<Wheels></Models>"), "Expecting </Wheels> found </Models>"},
      {fixtureXml("<Other><Deeper></Other>"), "Expecting </Deeper> found </Other>"},
      {"<GDTF><FixtureType Name=\"a &nbsp; b\"/></GDTF>",
       "bad entity or character reference at byte 27: unknown entity `&nbsp;`"},
      {"<!DOCTYPE GDTF [<!ENTITY e \"x\">]><GDTF><FixtureType Name=\"&e;\"/></GDTF>",
       "bad entity or character reference at byte 58: unknown entity `&e;`"},
      {"<GDTF><FixtureType Name=\"a\" Name=\"b\"/></GDTF>", "duplicate attribute at byte 28: `Name`"},
      {fixtureXml(nested(kMaxGeometryDepth + 1)), "geometry nesting deeper than 100 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    // On failure the helper yields a JSON string, which compares directly with the expected text.
    EXPECT_EQ(simplifiedFixture(c.xml), "Failed to parse GDTF XML: " + c.message);
  }
}

// Reading is lenient about what the document does not use. Unknown elements are skipped with all
// they hold, so a Lens inside one is no error, and text after the root element is not read at all.
// Text before a wheel's first slot is ignored, while the refusals above show that text after a
// slot is not.
TEST(GdtfDescription, ReadsWhatTheRulesAllow) {
  // The pointer picks the part of the fixture type that a case is about. An absent model size
  // becomes 0, but an absent weight or cosPhi becomes null. JSON has no infinity, so "-inf" and
  // the overflowing "+1e400" are written as null, while "1e-400" underflows to 0. At the top level
  // axes, beams and geometries keep their order in one list, and references, wiring objects and
  // lasers are dropped. Attributes inside FeatureGroups are not collected.
  struct Case {
    std::string xml;
    std::string pointer;
    nlohmann::json expected;
  } cases[] = {
      {fixtureXml("<Models><Model Name=\"M\"/></Models>"),
       "/models/models/0",
       {{"file", ""}, {"height", 0.0}, {"length", 0.0}, {"name", "M"}, {"primitiveType", ""}, {"width", 0.0}}},
      {fixtureXml("<Models><Model Length=\"2e-1\" Width=\"-inf\" Height=\"NaN\"/></Models>"), "/models/models/0/length",
       0.2},
      {fixtureXml("<Models><Model Width=\"-inf\"/></Models>"), "/models/models/0/width", nullptr},
      {fixtureXml("<Models><Model Width=\"+1e40\"/></Models>"), "/models/models/0/width", 1e40},
      {fixtureXml("<Models><Model Width=\"+1e400\"/></Models>"), "/models/models/0/width", nullptr},
      {fixtureXml("<Models><Model Width=\"1e-400\"/></Models>"), "/models/models/0/width", 0.0},
      {fixtureXml("<Models><Model Width=\".5\"/></Models>"), "/models/models/0/width", 0.5},
      {"<GDTF><FixtureType name=\"lower\"/></GDTF>", "/name", ""},
      {"<GDTF><FixtureType Name=\"first\"/></GDTF> text <broken", "/name", "first"},
      {"<GDTF><FixtureType Name=\" A &amp; B&#x21; \"/></GDTF>", "/name", " A & B! "},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?><g:GDTF xmlns:g=\"x\"><g:FixtureType g:Name=\"P\"/></g:GDTF>", "/name", "P"},
      {fixtureXml("<Wheels><Wheel Name=\"W\">ignored<Slot Name=\"Open\" Color=\"0.3,0.3,100\"/><!-- c "
                  "--><Slot/></Wheel></Wheels>"),
       "/wheels/wheels/0",
       {{"name", "W"}, {"slots", {{{"color", "0.3,0.3,100"}, {"name", "Open"}}, {{"color", ""}, {"name", ""}}}}}},
      {fixtureXml("<Unknown><Geometry><Lens/></Geometry></Unknown><Models/>"), "/models/models",
       nlohmann::json::array()},
      {fixtureXml("<Geometries><Beam Name=\"B\"><Lens/><Geometry/></Beam></Geometries>"),
       "/geometries/geometries/0",
       {{"beamType", ""}, {"model", ""}, {"name", "B"}, {"position", ""}, {"type", "Beam"}}},
      {fixtureXml("<Geometries><Geometry Name=\"G\"><FilterColor><Lens/></FilterColor><Display/><Motor/>"
                  "<Laser/><Inventory/><Structure/></Geometry></Geometries>"),
       "/geometries/geometries/0",
       {{"model", ""}, {"name", "G"}, {"position", ""}, {"type", "Geometry"}}},
      {fixtureXml("<Geometries><Axis Name=\"a\"/><Beam Name=\"b\"/><GeometryReference/><WiringObject/>"
                  "<Geometry Name=\"g\"/><Laser Name=\"l\"/></Geometries>"),
       "/geometries/geometries",
       {{{"model", ""}, {"name", "a"}, {"position", ""}, {"type", "Axis"}},
        {{"beamType", ""}, {"model", ""}, {"name", "b"}, {"position", ""}, {"type", "Beam"}},
        {{"model", ""}, {"name", "g"}, {"position", ""}, {"type", "Geometry"}}}},
      {fixtureXml("<Geometries><Geometry Name=\"G\" Model=\"m\" Position=\"{1,0,0,0}\">"
                  "<WiringObject Name=\"w\" ConnectorType=\"c\" ElectricalPayLoad=\"0.1\" ComponentType=\"Fuse\"/>"
                  "<GeometryReference Name=\"r\" Geometry=\"Pixel\" Model=\"ignored\"><Break "
                  "DMXBreak=\"1\"/></GeometryReference>"
                  "<Axis Name=\"x\"><Beam Name=\"b\" BeamType=\"Wash\"/></Axis></Geometry></Geometries>"),
       "/geometries/geometries/0",
       {{"axes",
         {{{"beams", {{{"beamType", "Wash"}, {"model", ""}, {"name", "b"}, {"position", ""}, {"type", "Beam"}}}},
           {"model", ""},
           {"name", "x"},
           {"position", ""},
           {"type", "Axis"}}}},
        {"geometryReferences",
         {{{"geometry", "Pixel"}, {"name", "r"}, {"position", ""}, {"type", "GeometryReference"}}}},
        {"model", "m"},
        {"name", "G"},
        {"position", "{1,0,0,0}"},
        {"type", "Geometry"},
        {"wiringObjects",
         {{{"componentType", "Fuse"},
           {"connectorType", "c"},
           {"cosPhi", nullptr},
           {"electricalPayLoad", 0.1},
           {"name", "w"}}}}}},
      {fixtureXml(nested(kMaxGeometryDepth)), "/geometries/geometries/0/name", "g0"},
      {fixtureXml(
           "<AttributeDefinitions><FeatureGroups><Attribute Name=\"skipped\"/></FeatureGroups>"
           "<Attribute Name=\"Dimmer\" Pretty=\"Dim\" Feature=\"Dimmer.Dimmer\" PhysicalUnit=\"LuminousIntensity\"/>"
           "<Attributes><Attribute Name=\"Pan\"/><Attribute Name=\"Tilt\"/></Attributes></AttributeDefinitions>"),
       "/attributeDefinitions/attributes",
       {{{"feature", "Dimmer.Dimmer"}, {"name", "Dimmer"}, {"physicalUnit", "LuminousIntensity"}, {"pretty", "Dim"}},
        {{"feature", ""}, {"name", "Pan"}, {"physicalUnit", ""}, {"pretty", ""}},
        {{"feature", ""}, {"name", "Tilt"}, {"physicalUnit", ""}, {"pretty", ""}}}},
      {fixtureXml(
           "<PhysicalDescriptions><Properties><Weight/><LegHeight Value=\"0.5\"/></Properties></PhysicalDescriptions>"),
       "/physicalDescriptions",
       {{"connectors", nlohmann::json::array()}, {"properties", {{"legHeight", 0.5}, {"weight", nullptr}}}}},
      {fixtureXml("<PhysicalDescriptions><Connectors><Connector Name=\"DMX In\" "
                  "Type=\"XLR5\"/></Connectors></PhysicalDescriptions>"),
       "/physicalDescriptions",
       {{"connectors", {{{"name", "DMX In"}, {"type", "XLR5"}}}}, {"properties", nullptr}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    auto fixture = simplifiedFixture(c.xml);
    // Stops at a refused input and prints its message; the lookup below needs an object.
    ASSERT_TRUE(fixture.is_object()) << fixture;
    // at() throws when the pointer leads nowhere, so a missing field cannot pass for an expected
    // null. nlohmann compares numbers by value, so 0 and 0.0 are equal.
    EXPECT_EQ(fixture.at(nlohmann::json::json_pointer(c.pointer)), c.expected);
  }
}

TEST(GdtfDescription, ModelKeepsEmptyElementsApartFromAbsentOnes) {
  // Kept in a variable because the reference taken on the next line points into it.
  auto read = readDescription("<GDTF><FixtureType><Wheels/></FixtureType></GDTF>");
  const auto& type = *std::get<Description>(read).fixtureType;
  // The optional tells "present but empty" from "absent". The written document does not: it has an
  // empty list in both cases.
  ASSERT_TRUE(type.wheels);
  EXPECT_EQ(type.wheels->count, 0u);
  EXPECT_FALSE(type.models);
  // The temporary description lives until the end of this statement, long enough for the test of
  // its fixture type.
  EXPECT_FALSE(std::get<Description>(readDescription("<GDTF><Other/></GDTF>")).fixtureType);
}

// A small text of many empty parts would make a document many times its size.
TEST(GdtfDescription, RefusesADocumentMoreThanTwiceTheDescription) {
  // Each "Beam" element here takes 7 bytes, but 64 in the document, since every key is written
  // even when its value is empty: about nine times as much.
  std::string beams;
  for (int i = 0; i < 100000; ++i) beams += "<Beam/>";
  EXPECT_EQ(simplifiedFixture(fixtureXml("<Geometries>" + beams + "</Geometries>")),
            std::string("Failed to parse GDTF XML: ") + kTooLargeDocument);
  // With its attributes filled in, one element takes 80 bytes and its entry 108, a ratio of 1.35.
  // The same number of beams then passes, which shows that the limit is on the growth and not on
  // the count.
  const std::string named = "<Beam Name=\"Beam\" Model=\"Head\" Position=\"{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}\"/>";
  std::string real;
  for (int i = 0; i < 100000; ++i) real += named;
  EXPECT_EQ(simplifiedFixture(fixtureXml("<Geometries>" + real + "</Geometries>"))["geometries"]["geometries"].size(),
            100000u);
}

}  // namespace
}  // namespace kalverin::gdtf
