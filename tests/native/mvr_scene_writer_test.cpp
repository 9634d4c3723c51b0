#include "mvr/scene_writer.h"

#include <gtest/gtest.h>

#include <set>

#include "mvr/xml_text.h"
#include "mvr_test_support.h"

namespace kalverin::mvr {
namespace {

using kalverin::testing::readAll;
using kalverin::testing::TempFolder;
using kalverin::testing::xmllint;

std::string describeScene(const std::string& showJson) {
  StringSink out;
  writeSceneDescription(readShowData(showJson), out);
  return out.text();
}

std::string fixtureText(const std::string& fixtureJson, int indent) {
  StringSink out;
  const auto show = readShowData(R"({"name":"s","objects":[)" + fixtureJson + "]}");
  render_fixture(show.objects.at(0), indent, out);
  return out.text();
}

// The messages of a schema check, without file names and line numbers.
std::set<std::string> schemaComplaints(const std::string& output) {
  std::set<std::string> complaints;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const auto error = line.find("Schemas validity error : ");
    if (error != std::string::npos) complaints.insert(line.substr(error + 25));
  }
  return complaints;
}

TEST(SceneWriter, WritesEveryObjectKindAsTheGoldenFile) {
  const std::string golden = std::string(KALVERIN_NATIVE_TEST_DIR) + "/golden/";
  const std::string xml = describeScene(readAll(golden + "every_kind_show.json"));
  EXPECT_EQ(xml, readAll(golden + "every_kind.xml"));

  TempFolder dir;
  const auto wellFormed = xmllint(dir, xml);
  EXPECT_EQ(wellFormed.status, 0) << wellFormed.text;

  // The fixed layout departs from the published schema in these places only.
  const auto validity = xmllint(dir, xml, std::string(KALVERIN_SCHEMA_DIR) + "/mvr.xsd");
  const std::set<std::string> layoutDepartures = {
      "Element 'GeneralSceneDescription', attribute 'version': The attribute 'version' is not allowed.",
      "Element 'Positions': This element is not expected. Expected is one of ( Class, Symdef, Position, "
      "MappingDefinition ).",
      "Element 'DMXInvertPan': 'Yes' is not a valid value of the atomic type 'xs:boolean'.",
      "Element 'DMXInvertTilt': 'No' is not a valid value of the atomic type 'xs:boolean'.",
      "Element 'Fixture': Missing child element(s). Expected is one of ( Classing, Focus, CastShadow, DMXInvertPan, "
      "DMXInvertTilt, Position, Function, FixtureTypeId, UnitNumber, ChildPosition ).",
      "Element 'Truss': Missing child element(s). Expected is ( FixtureID ).",
      "Element 'FocusPoint': Missing child element(s). Expected is ( Geometries ).",
      "Element 'Support': Missing child element(s). Expected is one of ( Classing, Position, Geometries ).",
      "Element 'Layer': This element is not expected.",
  };
  EXPECT_EQ(schemaComplaints(validity.text), layoutDepartures) << validity.text;
}

TEST(SceneWriter, WritesDocumentsLineByLine) {
  const struct {
    const char* name;
    std::string showJson;
    std::string xml;
  } cases[] = {
      {"empty show", R"({"name":"s","objects":[]})",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<GeneralSceneDescription verMajor=\"1\" verMinor=\"6\" provider=\"KALVERIN\" version=\"1.0\">\n"
       "<UserData/>\n<Scene>\n<Layers>\n</Layers>\n</Scene>\n</GeneralSceneDescription>\n"},
      {"escapes once more and drops what XML forbids",
       R"({"name":"s","objects":[{"type":"MVRLayer","uuid":"u\u0001","name":"a&amp;<b>\u0008\t\u000b\ufffe!",
           "matrix":"m\u001f"}]})",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<GeneralSceneDescription verMajor=\"1\" verMinor=\"6\" provider=\"KALVERIN\" version=\"1.0\">\n"
       "<UserData/>\n<Scene>\n<Layers>\n"
       "      <Layer name=\"a&amp;amp;&lt;b&gt;\t!\" uuid=\"u\">\n"
       "    <Matrix>m</Matrix>\n"
       "      </Layer>\n"
       "</Layers>\n</Scene>\n</GeneralSceneDescription>\n"},
  };
  TempFolder dir;
  for (const auto& c : cases) {
    const std::string xml = describeScene(c.showJson);
    EXPECT_EQ(xml, c.xml) << c.name;
    const auto lint = xmllint(dir, xml);
    EXPECT_EQ(lint.status, 0) << c.name << ": " << lint.text;
  }
}

TEST(SceneWriter, WritesFixtureAddressesAndColours) {
  const std::string required = R"("type":"MVRFixture","uuid":"u","name":"n","matrix":"m")";
  const std::string head =
      "          <Fixture name=\"n\" uuid=\"u\">\n"
      "            <Matrix>m</Matrix>\n"
      "            <GDTFSpec></GDTFSpec>\n"
      "            <GDTFMode></GDTFMode>\n"
      "            <FixtureID></FixtureID>\n";
  const std::string noId = "            <FixtureIDNumeric>0</FixtureIDNumeric>\n";
  const std::string tail = "          </Fixture>\n";
  const struct {
    const char* name;
    std::string keys;
    std::string lines;
  } cases[] = {
      {"address in universe 3", R"("addresses":[{"universe":3,"address":10}])",
       noId + "                <Addresses>\n                  <Address break=\"0\">1034</Address>\n"
       "                </Addresses>\n"},
      {"universe 0 taken as the first", R"("addresses":[{"universe":0,"address":7,"breakId":2}])",
       noId + "                <Addresses>\n                  <Address break=\"2\">7</Address>\n"
       "                </Addresses>\n"},
      {"shortest decimals, never exponents", R"("color":{"x":1e-7,"y":-0.0,"Y":100.0})",
       noId + "            <Color>0.0000001,-0,100</Color>\n"},
      {"round-trip decimals", R"("color":{"x":0.3127,"y":0.1,"Y":12345678.875})",
       noId + "            <Color>0.3127,0.1,12345678.875</Color>\n"},
      {"empty optional texts add nothing", R"("focus":"","mvrPosition":"","function":"","classing":"")", noId},
      {"unit number 0 and a negative id", R"("unitNumber":0,"fixtureIDNumeric":-5)",
       "            <FixtureIDNumeric>-5</FixtureIDNumeric>\n            <UnitNumber>0</UnitNumber>\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fixtureText("{" + required + "," + c.keys + "}", 10), head + c.lines + tail) << c.name;
}

TEST(SceneWriter, EscapesTheFiveSpecialsInOrder) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"a & b < c > d", "a &amp; b &lt; c &gt; d"},
      {"&amp;", "&amp;amp;"},
      {"\"it's\"", "&quot;it&apos;s&quot;"},
      {"line\nbreak\r\ttab", "line\nbreak\r\ttab"},
      {"caf\xC3\xA9 \xF0\x9F\x92\xA1", "caf\xC3\xA9 \xF0\x9F\x92\xA1"},
      {std::string("nul\0bell\x07", 9), "nulbell"},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_xml(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kalverin::mvr
