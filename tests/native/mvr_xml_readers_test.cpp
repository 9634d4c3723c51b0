/*
 * Exports a golden show with the first of the export commands, reads the archive back and puts its
 * scene XML before several XML readers and the schema. One test takes the XML as written and
 * expects every comparison to come back empty. The other splices a processing instruction into the
 * same XML and expects a reader to fail on it, so it depends on the exact text of the exporter's
 * empty data element.
 */
#include <gtest/gtest.h>

#include <map>

#include "command_runner.h"
#include "commands/mvr_export.h"
#include "mvr_test_support.h"
#include "scene_readers.h"

namespace kalverin {
namespace {

using kalverin::testing::readAll;
using kalverin::testing::TempFolder;

const std::string kGolden = std::string(KALVERIN_NATIVE_TEST_DIR) + "/golden/";
const std::string kSchema = std::string(KALVERIN_SCHEMA_DIR) + "/mvr.xsd";

// The archive `export_mvr` writes of the show, with nothing to embed.
std::vector<kalverin::testing::ArchiveEntry> exported(const TempFolder& dir, const std::string& showJson) {
  const Json args{{"showJson", showJson}, {"outputPath", dir.file("show.mvr")}, {"filesToEmbed", Json::array()}};
  const Json result = testing::runSpec(mvrExportCommands().at(0), args, {}).json();
  // A failed export is reported here but does not stop the helper. If the archive then cannot be
  // opened, the list comes back empty, which the callers meet at their size assertion or at(0).
  EXPECT_EQ(result["success"], true) << result.dump();
  return kalverin::testing::readArchive(dir.file("show.mvr"));
}

TEST(MvrXmlReaders, ReadTheExportOfAShowOfEveryKindAsOurReaderDoes) {
  TempFolder dir;
  const auto entries = exported(dir, readAll(kGolden + "every_kind_show.json"));
  // Stops the test before the indexing below. The order matters too: the scene is entry 0 and our
  // own records are entry 1.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, "KALVERIN.json");
  EXPECT_EQ(entries[1].bytes, readAll(kGolden + "every_kind_own_records.json"));
  const std::string& xml = entries[0].bytes;
  EXPECT_EQ(kalverin::testing::extraMarkup(xml), std::vector<std::string>{});
  EXPECT_EQ(kalverin::testing::readerDifferences(xml), std::vector<std::string>{});
  EXPECT_EQ(kalverin::testing::schemaComplaints(xml, kSchema), std::vector<std::string>{});
  std::map<std::string, int> kinds;
  for (const auto& object : kalverin::testing::ownView(xml).objects) ++kinds[object.element];
  // Comparing whole maps makes an unexpected kind fail just as a missing one or a wrong count
  // does. The counts add up to 20 objects.
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"Class", 2},      {"FocusPoint", 1}, {"Fixture", 5},
                                               {"GroupObject", 3}, {"Layer", 2},      {"Projector", 2},
                                               {"SceneObject", 2}, {"Support", 1},    {"Truss", 1},
                                               {"VideoScreen", 1}}));
}

// What the export once wrote: our records as processing instructions inside our data. One
// of the readers stops there and sees no scene at all.
TEST(MvrXmlReaders, TellOurDataOfEarlierVersionsAsTheReadersMetIt) {
  TempFolder dir;
  std::string xml = exported(dir, readAll(kGolden + "every_kind_show.json")).at(0).bytes;
  const std::string data = "<Data provider=\"KALVERIN\" ver=\"2\"/>";
  // Without a match, replace would be given npos and throw, so a change in how the exporter spells
  // this element ends the test here.
  ASSERT_NE(xml.find(data), std::string::npos);
  xml.replace(xml.find(data), data.size(),
              "<Data provider=\"KALVERIN\" ver=\"1\"><?KALVERIN 00000000-0000-4000-8000-000000000020 {}?></Data>");
  const auto differences = kalverin::testing::readerDifferences(xml);
  ASSERT_EQ(differences.size(), 1u) << differences.front();
  EXPECT_EQ(differences[0].rfind("tinyxml2 cannot read the document: ", 0), 0u) << differences[0];
  EXPECT_EQ(kalverin::testing::extraMarkup(xml).size(), 1u);
}

}  // namespace
}  // namespace kalverin
