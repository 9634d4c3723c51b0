/*
 * Checks the JSON document that simplify_gdtf_xml() writes: its exact text, its numbers and above
 * all the channel count of each DMX mode. Small builders put together fixture types with just the
 * geometries, references and channels a case needs. Real fixture types, unpacked from their
 * archives, then check the same path on full-sized descriptions, one of them against a layout kept
 * in a separate file. Tests on the text call the simplifier directly; those on values go through
 * simplifiedFixture().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "gdtf_test_support.h"
#include "zip/zip_reader.h"

namespace kalverin::gdtf {
namespace {

using test::fixtureXml;
using test::simplifiedFixture;

TEST(GdtfDocument, IsCompactWithKeysInByteOrder) {
  // An empty root still gives every key, so a consumer can rely on the shape. Lists are empty,
  // strings are empty, the version is "1.2" though the input names none, and only the physical
  // descriptions are null.
  EXPECT_EQ(
      *simplify_gdtf_xml("<GDTF/>"),
      "{\"dataVersion\":\"1.2\",\"fixtureType\":{\"attributeDefinitions\":{\"attributes\":[]},\"description\":\"\","
      "\"dmxModes\":{\"dmxModes\":[]},\"fixtureTypeID\":\"\",\"geometries\":{\"geometries\":[]},\"longName\":\"\","
      "\"manufacturer\":\"\",\"models\":{\"models\":[]},\"name\":\"\",\"physicalDescriptions\":null,"
      "\"shortName\":\"\",\"wheels\":{\"wheels\":[]}}}");
  auto text = *simplify_gdtf_xml(fixtureXml("<Models><Model Name=\"M\" Length=\"0.1\" Width=\"2\"/></Models>"));
  // Whole numbers are written without a fraction, so "2" stays 2 and the absent height is 0, not
  // 0.0.
  EXPECT_NE(text.find("{\"file\":\"\",\"height\":0,\"length\":0.1,\"name\":\"M\","
                      "\"primitiveType\":\"\",\"width\":2}"),
            std::string::npos)
      << text;
}

// Decimals that single precision cannot hold come out as the file writes them, in every
// number field of the document.
TEST(GdtfDocument, WritesDecimalsAsTheFileWritesThem) {
  // A value that passed through a float would show it: 0.1 widened to double prints as
  // 0.10000000149011612.
  const std::string text = *simplify_gdtf_xml(fixtureXml(
      "<Models><Model Name=\"Head\" Length=\"0.286276\" Width=\"0.250049\" Height=\"0.519311\"/></Models>"
      "<Geometries><Geometry Name=\"Base\"><WiringObject Name=\"Power\" ElectricalPayLoad=\"1020.7\" "
      "CosPhi=\"0.91\"/></Geometry></Geometries>"
      "<PhysicalDescriptions><Properties><Weight Value=\"26.7\"/><LegHeight Value=\"0.012\"/></Properties>"
      "</PhysicalDescriptions>"));
  for (const char* written : {"\"height\":0.519311,\"length\":0.286276", "\"width\":0.250049",
                              "\"cosPhi\":0.91,\"electricalPayLoad\":1020.7",
                              "\"legHeight\":0.012,\"weight\":26.7"}) {
    EXPECT_NE(text.find(written), std::string::npos) << written << " in " << text;
  }
}

// A fixture type whose top-level "Body" geometry holds `references`, with one mode on "Body".
std::string modeXml(const std::string& references, const std::string& channels,
                    const std::string& modeGeometry = "Body") {
  // The second top-level "Body" is a beam whose reference has no breaks. If beams were walked, a
  // channel on "Beamed" would get no address and count 0; the case below expects its own offset,
  // 7.
  return fixtureXml("<Geometries><Geometry Name=\"Body\">" + references + "</Geometry><Geometry Name=\"Pixel\"/>" +
                    "<Beam Name=\"Body\"><GeometryReference Geometry=\"Beamed\"/></Beam></Geometries>" +
                    "<DMXModes><DMXMode Name=\"M\" Geometry=\"" + modeGeometry + "\"><DMXChannels>" + channels +
                    "</DMXChannels></DMXMode></DMXModes>");
}

// With empty breaks the reference still counts as one: channels on its geometry then have no
// address, instead of falling back to their own break.
std::string reference(const std::string& geometry, const std::string& breaks) {
  return "<GeometryReference Geometry=\"" + geometry + "\">" + breaks + "</GeometryReference>";
}

// Break and offset are passed as text so that cases can hold values such as "Overwrite" or padded
// numbers.
std::string dmxBreak(const std::string& b, const std::string& offset) {
  return "<Break DMXBreak=\"" + b + "\" DMXOffset=\"" + offset + "\"/>";
}

// The offset may be a comma-separated list, one entry for each byte of the channel.
std::string channel(const std::string& geometry, const std::string& offset, const std::string& b = "1") {
  return "<DMXChannel Geometry=\"" + geometry + "\" Offset=\"" + offset + "\" DMXBreak=\"" + b + "\"/>";
}

// The count is the highest address on the lowest break that has any. A channel on a referenced
// geometry takes its breaks from the references, at break offset + channel offset - 1; any other
// channel uses its own break and offset as they are. Addresses start at 1, so a result of 0 or
// less names no channel and does not make its break the lowest.
TEST(GdtfDocument, CountsChannelsOnTheLowestBreak) {
  // The largest offset stands after the axis, so the walk must go on once it has left the nested
  // reference. Channel offset 2 then lands on 40 + 2 - 1 = 41; stopping at the axis would give 21.
  const std::string pixels = reference("Pixel", dmxBreak("1", "10")) + reference("Pixel", dmxBreak("1", "20")) +
                             "<Axis>" + reference("Pixel", dmxBreak("1", "30")) + "</Axis>" +
                             reference("Pixel", dmxBreak("1", "40"));
  // In "reference break below own break" offset 2 lands on 6 in break 3 and on 7 + 2 - 1 = 8 in
  // break 2, and the lower break wins over the 100 in break 3. In "padded numbers" the "x" is
  // skipped and 4 + 3 - 1 = 6 remains. Past the 32-bit range 4294967295 + 2 - 1 is dropped instead
  // of wrapping to 0, which leaves 3 + 2 - 1 = 4.
  struct Case {
    const char* what;
    std::string xml;
    unsigned count;
  } cases[] = {
      {"pooled references",
       modeXml(pixels,
               channel("Pixel", "1") + channel("Pixel", "2") + channel("Body", "1") + channel("Body", "1", "2")),
       41},
      {"no channels element", fixtureXml("<DMXModes><DMXMode Name=\"M\"/></DMXModes>"), 0},
      {"unreadable offsets", modeXml("", channel("Body", "None") + channel("Body", "") + channel("Body", "-1")), 0},
      {"offset list", modeXml("", channel("Body", "1,2")), 2},
      {"lone channel on break 2", modeXml("", channel("Body", "512", "2")), 512},
      {"mode geometry names nothing", modeXml(pixels, channel("Pixel", "3", "2"), "Nothing"), 3},
      {"beam references are not walked", modeXml("", channel("Beamed", "7")), 7},
      {"reference without breaks", modeXml(reference("Pixel", ""), channel("Pixel", "5")), 0},
      {"reference without breaks beside own break",
       modeXml(reference("Pixel", ""), channel("Pixel", "5") + channel("Body", "3")), 3},
      {"Overwrite reads as break 1",
       modeXml(reference("Pixel", dmxBreak("Overwrite", "5")),
               channel("Pixel", "2") + channel("Body", "9", "Overwrite")),
       9},
      {"reference break below own break",
       modeXml(reference("Pixel", dmxBreak("3", "5") + dmxBreak("2", "7")),
               channel("Pixel", "2") + channel("Body", "100", "3")),
       8},
      {"padded numbers", modeXml(reference("Pixel", dmxBreak(" 2 ", "+4")), channel("Pixel", " 1 ,x, 3")), 6},
      {"an address past 2^32 - 1 names no channel",
       modeXml(reference("Pixel", dmxBreak("1", "4294967295") + dmxBreak("1", "3")), channel("Pixel", "2")), 4},
      {"0 on the break and the channel names no channel", modeXml(reference("Pixel", dmxBreak("1", "0")), channel("Pixel", "0")),
       0},
      {"a break without addresses leaves the next break",
       modeXml(reference("Pixel", dmxBreak("1", "0") + dmxBreak("2", "5")), channel("Pixel", "1")), 5},
      {"offset 0 on a channel's own break", modeXml("", channel("Body", "0") + channel("Body", "3", "2")), 3},
      {"unicode white space", modeXml("", channel("Body", "\u00A07\u3000")), 7},
      {"too large to read", modeXml("", channel("Body", "4294967296")), 0},
      {"the highest address a file can name", modeXml(reference("Pixel", dmxBreak("1", "4294967295")), channel("Pixel", "1")), 4294967295u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto fixture = simplifiedFixture(c.xml);
    ASSERT_TRUE(fixture.is_object()) << fixture;
    // The count must stay unsigned all the way, as the last case needs the full 32 bits.
    EXPECT_EQ(fixture["dmxModes"]["dmxModes"][0]["channelCount"], c.count);
  }
}

TEST(GdtfDocument, CountsEveryModeOnTheGeometriesItNames) {
  auto mode = [](const std::string& name, const std::string& geometry, const std::string& channels) {
    return "<DMXMode Name=\"" + name + "\" Geometry=\"" + geometry + "\"><DMXChannels>" + channels +
           "</DMXChannels></DMXMode>";
  };
  // Two top-level geometries named "Body" pool their references; modes on one name share them.
  auto fixture = simplifiedFixture(fixtureXml(
      "<Geometries><Geometry Name=\"Body\">" + reference("Pixel", dmxBreak("1", "10")) +
      "</Geometry><Geometry Name=\"Head\">" + reference("Pixel", dmxBreak("1", "100")) +
      "</Geometry><Axis Name=\"Body\">" + reference("Pixel", dmxBreak("1", "20")) + "</Axis></Geometries><DMXModes>" +
      mode("A", "Body", channel("Pixel", "1")) + mode("B", "Head", channel("Pixel", "2")) +
      mode("C", "Body", channel("Pixel", "3")) + mode("D", "Nothing", channel("Pixel", "4")) + "</DMXModes>"));
  ASSERT_TRUE(fixture.is_object()) << fixture;
  std::vector<unsigned> counts;
  for (const auto& m : fixture["dmxModes"]["dmxModes"]) counts.push_back(m["channelCount"]);
  // "Body" pools offsets 10 and 20, so A reaches 20 + 1 - 1 = 20 and C 20 + 3 - 1 = 22. B uses
  // only the reference under "Head": 100 + 2 - 1 = 101. D names no geometry and falls back to its
  // channel's own offset, 4.
  EXPECT_EQ(counts, (std::vector<unsigned>{20, 101, 22, 4}));
}

std::string descriptionOf(const std::string& file) {
  auto opened = zip::ZipReader::open(std::filesystem::path(KALVERIN_TESTDATA_DIR) / "gdtf" / file);
  // A reference into the variant above, which must stay alive while the member is read. Each
  // std::get throws if its step failed, so a bad archive ends the test there.
  auto& reader = std::get<zip::ZipReader>(opened);
  auto member = reader.openMember(*reader.find("description.xml"));
  auto bytes = std::get<zip::Bytes>(std::get<zip::ZipMember>(member).readAll());
  return std::string(bytes.begin(), bytes.end());
}

// The highest offset on the lowest break of the layout its authors wrote down ("<Break>.<Offset> <name>").
unsigned expectedLayoutCount() {
  std::ifstream in(std::filesystem::path(KALVERIN_TESTDATA_DIR) / "gdtf" /
                   "Test@Channel_Layout_Test_v1-2.expected_channel_layout.md");
  // A file that cannot be opened leaves this text empty, and the function then returns 0.
  std::stringstream text;
  text << in.rdbuf();
  std::string layout = text.str();
  // The leading newline ties a match to the start of a line, so numbers inside a name are not
  // taken for addresses. The very first line can therefore never match.
  std::regex line(R"(\n(\d+)\.(\d+)\b)");
  // Starts at the largest unsigned value, so the first row found sets the break.
  unsigned lowestBreak = ~0u, highest = 0;
  for (std::sregex_iterator it(layout.begin(), layout.end(), line), end; it != end; ++it) {
    unsigned b = std::stoul((*it)[1]), offset = std::stoul((*it)[2]);
    // A lower break makes all earlier offsets worthless, so the maximum starts again: rows 2.40,
    // 1.1 and 1.5 give 5, not 40.
    if (b < lowestBreak) lowestBreak = b, highest = 0;
    if (b == lowestBreak) highest = std::max(highest, offset);
  }
  return highest;
}

TEST(GdtfDocument, ReadsRealFixtureTypes) {
  auto layout =
      simplifiedFixture(descriptionOf("Test@Channel_Layout_Test_v1-2@replicated_v1-1_channel_layout_test.gdtf"));
  ASSERT_TRUE(layout.is_object()) << layout;
  // The expected count is worked out from the written layout, not copied from an earlier answer of
  // the program.
  EXPECT_EQ(layout["dmxModes"]["dmxModes"][0]["channelCount"], expectedLayoutCount());

  auto tetra = simplifiedFixture(descriptionOf("Robe_Lighting@Robin_Tetra2@04062021.gdtf"));
  ASSERT_TRUE(tetra.is_object()) << tetra;
  std::vector<unsigned> counts;
  for (const auto& mode : tetra["dmxModes"]["dmxModes"]) counts.push_back(mode["channelCount"]);
  EXPECT_EQ(counts.size(), 6u);
  // Checks the largest mode only, so the order of the six modes does not matter.
  EXPECT_EQ(*std::max_element(counts.begin(), counts.end()), 128u);
  EXPECT_FALSE(tetra["attributeDefinitions"]["attributes"].empty());

  auto blade = simplifiedFixture(descriptionOf("Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf"));
  ASSERT_TRUE(blade.is_object()) << blade;
  EXPECT_EQ(blade["dmxModes"]["dmxModes"].size(), 3u);
  // Geometries without wiring objects leave this key out, so finding it means that at least one
  // was read.
  EXPECT_NE(blade.dump().find("\"wiringObjects\""), std::string::npos);
  EXPECT_FALSE(blade["wheels"]["wheels"].empty());

}

// A GDTF 1.2 laser fixture: a body holding 21 "Laser" geometries, read and dropped.
TEST(GdtfDocument, ReadsAndDropsLaserGeometries) {
  std::string lasers;
  for (int i = 1; i <= 21; ++i)
    lasers += "<Laser Name=\"Laser " + std::to_string(i) +
              "\" Model=\"Beam\" ColorType=\"RGB\" Color=\"0.000000\" BeamDiameter=\"0.003000\" "
              "Position=\"{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}\"/>";
  // The lasers sit inside a geometry, where an element of an unknown kind would refuse the whole
  // file. Reading them without keeping them lets the rest of the fixture through.
  auto laser = simplifiedFixture(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.2\">\n"
      "<FixtureType Name=\"Laser\" Manufacturer=\"Test\"><Models><Model Name=\"Beam\" PrimitiveType=\"Cube\"/></Models>"
      "<Geometries><Geometry Name=\"Body\" Model=\"Beam\">" + lasers + "</Geometry></Geometries>"
      "</FixtureType>\n</GDTF>");
  ASSERT_TRUE(laser.is_object()) << laser;
  EXPECT_EQ(laser["name"], "Laser");
  // Searches for "Laser 1" and not "Laser", because the fixture type itself is named "Laser" and
  // stays in the document. The text would also match the names from "Laser 10" to "Laser 19".
  EXPECT_EQ(laser.dump().find("Laser 1"), std::string::npos) << laser;
}

}  // namespace
}  // namespace kalverin::gdtf
