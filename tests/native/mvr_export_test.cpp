/*
 * Runs the export command from its arguments to the finished archive. The show text and the files
 * to embed go in as JSON, and the tests compare the whole answer, unpack the archive and check its
 * scene description against the schema and against what the scene writer gives for the same show.
 * Failures of the export itself are expected inside the answer, not as a failed command. The tests
 * also list the output folder, because an export must leave no temporary file of its own there,
 * whether it succeeds or fails.
 */
#include "commands/mvr_export.h"

#include <gtest/gtest.h>

#include <functional>

#include "command_runner.h"
#include "mvr/scene_writer.h"
#include "mvr_test_support.h"

namespace kalverin {
namespace {

using kalverin::testing::expectValidScene;
using kalverin::testing::readArchive;
using kalverin::testing::readAll;
using kalverin::testing::entries;
using kalverin::testing::TempFolder;
using kalverin::testing::writeAll;

// One layer holding one fixture. The fixture's matrix is the last in the text, which the test with
// the NaN matrix relies on to find it.
const std::string kShow =
    R"({"name":"Show","objects":[{"type":"MVRLayer","uuid":"00000000-0000-4000-8000-000000000001","name":"Layer",
    "matrix":"{1,0,0}{0,1,0}{0,0,1}{0,0,0}","children":[{"type":"MVRFixture","uuid":"00000000-0000-4000-8000-000000000002",
    "name":"Spot","matrix":"{1,0,0}{0,1,0}{0,0,1}{0,0,0}","gdtfSpec":"Maker@Spot.gdtf",
    "addresses":[{"universe":2,"address":5}]}]}]})";

const CommandSpec& exportCommand() {
  // Static because the function returns a reference into the family, which would dangle if the
  // family ended with the call.
  static const CommandFamily family = mvrExportCommands();
  return family.at(0);
}

Json exportMvr(const std::string& showJson, const std::string& outputPath, const Json& files) {
  const Json args{{"showJson", showJson}, {"outputPath", outputPath}, {"filesToEmbed", files}};
  const Answer answer = testing::runSpec(exportCommand(), args, {});
  // Holds for failed exports too: the command succeeds and the result says `success: false`.
  EXPECT_TRUE(answer.ok()) << answer.errorText();
  return answer.json();
}

// Writes the description into a string through the same writer, to give the bytes the archive's
// first entry should have.
std::string sceneDescription(const std::string& showJson) {
  mvr::StringSink out;
  EXPECT_TRUE(mvr::writeSceneDescription(std::get<mvr::ShowData>(mvr::readShowData(showJson)), out));
  return out.text();
}

// The archive's scene description, checked against the published schema.
std::string validSceneOf(const std::string& archive) {
  const auto entries = readArchive(archive);
  // Returns nothing for an archive without entries, so the first one is not indexed and a caller
  // that compares the text fails.
  if (entries.empty()) return {};
  expectValidScene(entries[0].bytes);
  return entries[0].bytes;
}

TEST(ExportMvr, IsAnArchiveCommandThatChecksItsFiles) {
  const CommandSpec& command = exportCommand();
  EXPECT_EQ(command.name, "export_mvr");
  EXPECT_EQ(command.runs, Runs::Archive);
  ASSERT_EQ(command.args.size(), 3u);
  const char* keys[] = {"showJson", "outputPath", "filesToEmbed"};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(command.args[i].key, keys[i]);
  // Makes sure that a check is set before it is called below. It is what refuses a malformed file
  // list by itself, without running an export.
  ASSERT_TRUE(command.args[2].check);
  EXPECT_TRUE(command.args[2].check(Json::parse(R"([["a","b"]])")));
  const auto refused = command.args[2].check(Json::parse(R"([["a","b","c"]])"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.failure().detail, "invalid length 3, expected fewer elements in array");
}

TEST(ExportMvr, PacksTheDescriptionAndTheReadableFiles) {
  TempFolder dir;
  const std::string gdtf = dir.write("spot.gdtf", "PK fixture type bytes");
  const std::string model = dir.write("truss.glb", std::string(5000, 'm'));
  // The folder exists at the path given for folder.glb but has no bytes to read, so it is reported
  // just like the missing file.
  std::filesystem::create_directory(dir.path() / "folder");
  const std::string output = dir.file("show.mvr");
  // Only the first and fourth entries can be packed. The long name is 260 bytes with its ending,
  // above the limit of 255 for one part. The last two fail because their names are taken, one by
  // the first entry and one by the scene description.
  const Json files = Json::array({
      Json{{"archiveName", "Maker@Spot.gdtf"}, {"sourcePath", gdtf}},
      Json{{"archiveName", "gone.gdtf"}, {"sourcePath", dir.file("missing.gdtf")}},
      Json{{"archiveName", "folder.glb"}, {"sourcePath", dir.file("folder")}},
      Json::array({"models/truss.glb", model}),
      Json::array({"../outside.glb", model}),
      Json::array({"/absolute.glb", model}),
      Json::array({"\\root.glb", model}),
      Json::array({"models//truss.glb", model}),
      Json::array({"models\\..\\up.glb", model}),
      Json::array({"", model}),
      Json::array({"C:\\Windows\\evil.3ds", model}),
      Json::array({"d:evil.3ds", model}),
      Json::array({"models/" + std::string(256, 'n') + ".3ds", model}),
      Json::array({"Maker@Spot.gdtf", model}),
      Json::array({"GeneralSceneDescription.xml", model}),
  });
  const Json result = exportMvr(kShow, output, files);
  // The list keeps the order of the input. A file that cannot be read appears under its bare name,
  // a refused one with the reason. Comparing the dumped text fixes the order of the keys as well,
  // and shows that `notWritten` is absent when nothing was left out.
  EXPECT_EQ(result.dump(), Json({{"success", true},
                                 {"filePath", output},
                                 {"missingGdtf",
                                  {"gone.gdtf", "folder.glb", "../outside.glb (refused: unsafe archive name)",
                                   "/absolute.glb (refused: unsafe archive name)",
                                   "\\root.glb (refused: unsafe archive name)",
                                   "models//truss.glb (refused: unsafe archive name)",
                                   "models\\..\\up.glb (refused: unsafe archive name)",
                                   " (refused: unsafe archive name)",
                                   "C:\\Windows\\evil.3ds (refused: the name starts with a drive letter)",
                                   "d:evil.3ds (refused: the name starts with a drive letter)",
                                   "models/" + std::string(256, 'n') +
                                       ".3ds (refused: a part of the name is longer than 255 bytes)",
                                   "Maker@Spot.gdtf (refused: repeated archive name)",
                                   "GeneralSceneDescription.xml (refused: repeated archive name)"}},
                                 {"error", nullptr}})
                               .dump());

  const auto entries = readArchive(output);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "GeneralSceneDescription.xml");
  EXPECT_EQ(entries[0].bytes, sceneDescription(kShow));
  // Universe 2, address 5 becomes one running number: (2 - 1) * 512 + 5 = 517. The input gives no
  // break, which is written as 0.
  EXPECT_NE(entries[0].bytes.find("<Address break=\"0\">517</Address>"), std::string::npos);
  EXPECT_EQ(entries[1].name, "Maker@Spot.gdtf");
  EXPECT_EQ(entries[1].bytes, "PK fixture type bytes");
  EXPECT_EQ(entries[2].name, "models/truss.glb");
  EXPECT_EQ(entries[2].bytes, std::string(5000, 'm'));
  for (const auto& entry : entries) EXPECT_EQ(entry.method, ZIP_CM_DEFLATE) << entry.name;
  // Qualified because the local variable hides the function. The listing shows that no temporary
  // file stayed behind.
  EXPECT_EQ(kalverin::testing::entries(dir.path()), (std::vector<std::string>{"folder", "show.mvr", "spot.gdtf", "truss.glb"}));
  EXPECT_EQ(validSceneOf(output), entries[0].bytes);
}

TEST(ExportMvr, ListsWhatItCouldNotWriteAndRefusesAMatrixThatIsNotFinite) {
  TempFolder dir;
  const std::string output = dir.file("show.mvr");
  // The first fixture stands outside a layer and is dropped whole. The second keeps its place and
  // loses only its classing, since the show lists no classes.
  const std::string lost = R"({"name":"Show","objects":[{"type":"MVRFixture","uuid":"00000000-0000-4000-8000-000000000003",
      "name":"Loose","matrix":"{1,0,0}{0,1,0}{0,0,1}{0,0,0}"},{"type":"MVRLayer","uuid":"00000000-0000-4000-8000-000000000001",
      "name":"Layer","matrix":"{1,0,0}{0,1,0}{0,0,1}{0,0,0}","children":[{"type":"MVRFixture",
      "uuid":"00000000-0000-4000-8000-000000000002","name":"Spot","matrix":"{1,0,0}{0,1,0}{0,0,1}{0,0,0}",
      "classing":"00000000-0000-4000-8000-0000000000c1"}]}]})";
  // What was left out does not fail the export: it succeeds and tells about the losses in
  // `notWritten`.
  EXPECT_EQ(exportMvr(lost, output, Json::array()).dump(),
            Json({{"success", true},
                  {"filePath", output},
                  {"missingGdtf", Json::array()},
                  {"error", nullptr},
                  {"notWritten",
                   {"Fixture 'Loose' not written: it is not in a layer",
                    "Fixture 'Spot': Classing not written: it points to no class of the show"}}})
                .dump());
  // What remains after the losses must still satisfy the schema.
  validSceneOf(output);

  std::string notFinite = kShow;
  // Searching from the end hits the fixture's last group and leaves the layer's matrix intact, so
  // the error must name the fixture. The 7 is the length of `{0,0,0}`.
  notFinite.replace(notFinite.rfind("{0,0,0}"), 7, "{NaN,0,0}");
  EXPECT_EQ(exportMvr(notFinite, output, Json::array()).dump(),
            Json({{"success", false},
                  {"filePath", nullptr},
                  {"missingGdtf", Json::array()},
                  {"error",
                   "Cannot write Fixture 'Spot': its matrix \"{1,0,0}{0,1,0}{0,0,1}{NaN,0,0}\" is not four groups of "
                   "three finite numbers"}})
                .dump());
}

// A crash mid-export left "NAME.mvr.tmp" behind (the name every export once shared); it
// neither stops a later export nor is followed or replaced by it.
TEST(ExportMvr, WritesThroughATemporaryFileOfItsOwn) {
  TempFolder dir;
  const std::string elsewhere = dir.write("elsewhere.txt", "not to be touched");
  const struct {
    const char* name;
    std::string output;
    std::function<void(const std::string&)> place;
  } cases[] = {
      {"a link", dir.file("linked.mvr"),
       [&](const std::string& temporary) { std::filesystem::create_symlink(elsewhere, temporary); }},
      {"a file", dir.file("stale.mvr"), [&](const std::string& temporary) { writeAll(temporary, "stale"); }},
  };
  for (const auto& c : cases) {
    // The leftover has to be in place before the export starts. If the export wrote to this name,
    // the link would carry its bytes into elsewhere.txt.
    c.place(c.output + ".tmp");
    EXPECT_EQ(exportMvr(kShow, c.output, Json::array())["success"], true) << c.name;
    EXPECT_EQ(validSceneOf(c.output), sceneDescription(kShow)) << c.name;
  }
  EXPECT_EQ(readAll(elsewhere), "not to be touched");
  EXPECT_EQ(readAll(dir.file("stale.mvr.tmp")), "stale");
  // Both leftovers are still there beside the two archives, and nothing else was added.
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"elsewhere.txt", "linked.mvr", "linked.mvr.tmp",
                                                           "stale.mvr", "stale.mvr.tmp"}));
}

TEST(ExportMvr, AnswersFailuresInsideTheResult) {
  TempFolder dir;
  const std::string gdtf = dir.write("spot.gdtf", "bytes");
  // The second file does not exist, yet the failed exports below report an empty `missingGdtf`:
  // the list is filled only in a successful answer.
  const Json files = Json::array({Json::array({"a.gdtf", gdtf}), Json::array({"gone.gdtf", dir.file("none")})});
  // The inner folder keeps `occupied` from being empty, so it cannot be replaced by a file, and it
  // shows afterwards that the contents survived.
  std::filesystem::create_directories(dir.path() / "occupied" / "inside");
  const struct {
    const char* name;
    std::string showJson;
    std::string outputPath;
    std::string error;
  } cases[] = {
      {"show refused", R"({"objects":[]})", dir.file("a.mvr"),
       "Failed to parse show data: missing field `name` at line 1 column 14"},
      {"no such folder", kShow, dir.file("nowhere/a.mvr"), "Failed to write MVR file: No such file or directory"},
      {"target is a folder", kShow, dir.file("occupied"), "Failed to move MVR file into place: Is a directory"},
  };
  for (const auto& c : cases) {
    const Json result = exportMvr(c.showJson, c.outputPath, files);
    // The first row is placed at column 14, the closing brace, since only there is it certain that
    // `name` will not come.
    EXPECT_EQ(result.dump(),
              Json({{"success", false}, {"filePath", nullptr}, {"missingGdtf", Json::array()}, {"error", c.error}})
                  .dump())
        << c.name;
  }
  // No archive and no temporary file was left, not even by the case that failed at the final move.
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"occupied", "occupied/inside", "spot.gdtf"}));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "occupied" / "inside"));
}

TEST(ExportMvr, ReplacesAnEarlierExport) {
  TempFolder dir;
  // The earlier file is not an archive, so the export has to replace it without reading it as one.
  const std::string output = dir.write("show.mvr", "an older file");
  const std::string empty = R"({"name":"s","objects":[]})";
  EXPECT_EQ(exportMvr(kShow, output, Json::array())["success"], true);
  EXPECT_EQ(exportMvr(empty, output, Json::array())["success"], true);
  const auto entries = readArchive(output);
  // The second show embeds nothing, so a single entry means that the archive was written anew and
  // not added to.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(validSceneOf(output), sceneDescription(empty));
}

}  // namespace
}  // namespace kalverin
