/*
 * Runs the data folder commands and greet straight from their table, without the dispatcher,
 * against temporary folders. Two commands share the layout under KALVERIN_data: the check looks
 * for the required folders, and the creation makes those and more, then resets the share list.
 * Both report failure inside an ok answer with success false, so the tests compare the JSON and,
 * for the creation, the disk as well. The last folder test adds an application handle that records
 * which roots it is told of.
 */
#include <gtest/gtest.h>

#include "command_runner.h"
#include "commands/data.h"

namespace kalverin {
namespace {

namespace fs = std::filesystem;
using testing::entries;
using testing::readAll;
using testing::runCommand;
using testing::TempFolder;
using testing::writeAll;

const CommandFamily kData = dataCommands();

// Folders and files are paths below the root; success is the expected answer.
struct CheckCase {
  const char* label;
  std::vector<const char*> folders;
  std::vector<const char*> files;
  bool success;
};

TEST(DataFolderCheck, AnswersWhetherTheRequiredFoldersExist) {
  // Three leaf folders decide the answer, and others that the creation makes, such as 3d files,
  // are not required. Existing is not enough: settings as a regular file fails.
  const std::vector<CheckCase> cases = {
      {"empty directory", {}, {}, false},
      {"only the required leaves",
       {"KALVERIN_data/fixture library/gdtf-files", "KALVERIN_data/settings", "KALVERIN_data/shows"},
       {},
       true},
      {"shows missing", {"KALVERIN_data/fixture library/gdtf-files", "KALVERIN_data/settings"}, {}, false},
      {"settings is a regular file",
       {"KALVERIN_data/fixture library/gdtf-files", "KALVERIN_data/shows"},
       {"KALVERIN_data/settings"},
       false},
  };
  for (const auto& c : cases) {
    TempFolder root;
    for (const auto* folder : c.folders) fs::create_directories(root.path() / folder);
    for (const auto* file : c.files) writeAll(root.path() / file, "x");
    const Answer answer = runCommand(kData, "check_data_directory_structure", {{"rootPath", root.path().string()}});
    ASSERT_TRUE(answer.ok()) << c.label;
    // A failed check says only success false, with no reason; comparing the text also rules out
    // extra keys.
    EXPECT_EQ(answer.json().dump(), Json({{"success", c.success}}).dump()) << c.label;
  }
}

TEST(DataFolderCheck, FollowsASymbolicLinkToTheDataFolder) {
  TempFolder root, elsewhere;
  for (const auto* folder : {"fixture library/gdtf-files", "settings", "shows"})
    fs::create_directories(elsewhere.path() / folder);
  // KALVERIN_data itself is the link, and the required folders are found behind it.
  fs::create_directory_symlink(elsewhere.path(), root.path() / "KALVERIN_data");
  const Answer answer = runCommand(kData, "check_data_directory_structure", {{"rootPath", root.path().string()}});
  EXPECT_EQ(answer.json().dump(), R"({"success":true})");
}

TEST(DataFolderCreation, CreatesTheSkeletonUnderMissingParentsAndPassesTheCheck) {
  TempFolder temp;
  const fs::path root = temp.path() / "not yet" / "there";
  // The root's parent is missing too, and the trailing slash must not change the resulting paths.
  const Answer answer = runCommand(kData, "create_data_directory_structure", {{"rootPath", root.string() + "/"}});
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.json().dump(), R"({"success":true})");
  for (const auto* folder : {"fixture library/custom fixtures", "fixture library/gdtf-files", "3d files", "settings",
                             "shows/MVR", "shows/json"})
    EXPECT_TRUE(fs::is_directory(root / "KALVERIN_data" / folder)) << folder;
  for (const auto* absent : {"exports", "scene library", "cache"})
    EXPECT_FALSE(fs::exists(root / "KALVERIN_data" / absent));
  EXPECT_EQ(readAll(root / "KALVERIN_data/fixture library/gdtf-share-list.json"), "[]");
  // An exact listing, so no temporary file may remain beside the share list.
  EXPECT_EQ(entries(root / "KALVERIN_data/fixture library"),
            (std::vector<std::string>{"custom fixtures", "gdtf-files", "gdtf-share-list.json"}));
  EXPECT_EQ(runCommand(kData, "check_data_directory_structure", {{"rootPath", root.string()}}).json().dump(),
            R"({"success":true})");
}

TEST(DataFolderCreation, OnAFullSkeletonEmptiesTheShareList) {
  TempFolder root;
  const Json args = {{"rootPath", root.path().string()}};
  ASSERT_EQ(runCommand(kData, "create_data_directory_structure", args).json().dump(), R"({"success":true})");
  const auto list = root.path() / "KALVERIN_data/fixture library/gdtf-share-list.json";
  // The creation may run again on a full folder, but it discards what this list holds.
  writeAll(list, R"([{"rid":1}])");
  EXPECT_EQ(runCommand(kData, "create_data_directory_structure", args).json().dump(), R"({"success":true})");
  EXPECT_EQ(readAll(list), "[]");
}

TEST(DataFolderCreation, StopsAtAFileWhereAFolderShouldBeAndQuotesItsPath) {
  TempFolder temp;
  const fs::path root = temp.path() / "the \"big\" show";
  // The folders are made in turn: those of the fixture library come before 3d files and stay,
  // while settings and the share list come after it and are not reached.
  writeAll(root / "KALVERIN_data/3d files", "");
  const Answer answer = runCommand(kData, "create_data_directory_structure", {{"rootPath", root.string()}});
  ASSERT_TRUE(answer.ok());
  // The path is quoted inside the message with its own quotes escaped, so "big" reads \"big\"
  // there; dump then escapes the whole message once more.
  const std::string quotedPath = "\"" + temp.path().string() + "/the \\\"big\\\" show/KALVERIN_data/3d files\"";
  EXPECT_EQ(answer.json().dump(),
            Json({{"success", false}, {"error", "Failed to create directory " + quotedPath + ": File exists"}}).dump());
  for (const auto* made : {"fixture library/custom fixtures", "fixture library/gdtf-files"})
    EXPECT_TRUE(fs::is_directory(root / "KALVERIN_data" / made)) << made;
  EXPECT_FALSE(fs::exists(root / "KALVERIN_data/settings"));
  EXPECT_FALSE(fs::exists(root / "KALVERIN_data/fixture library/gdtf-share-list.json"));
}

TEST(DataFolderCreation, ReportsAShareListThatCannotBeWritten) {
  TempFolder root;
  // A folder under the list's own name makes that write fail although the folders around it can be
  // made.
  fs::create_directories(root.path() / "KALVERIN_data/fixture library/gdtf-share-list.json");
  const Answer answer = runCommand(kData, "create_data_directory_structure", {{"rootPath", root.path().string()}});
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.json().at("success"), false);
  // rfind from position 0 tests for a prefix and leaves the system's reason open.
  EXPECT_EQ(answer.json().at("error").get<std::string>().rfind("Failed to create gdtf-share-list.json: ", 0), 0u);
  EXPECT_EQ(entries(root.path() / "KALVERIN_data/fixture library"),
            (std::vector<std::string>{"custom fixtures", "gdtf-files", "gdtf-share-list.json"}));
}

// The application hears of the data folder the page works in, so its opener opens that
// folder's exports: only once a check passes or a creation succeeds.
TEST(DataFolderUse, IsToldOnlyOfAFolderThatPassesOrIsMade) {
  // Keeps the roots in the order they are reported, repeats included.
  struct Listener : testing::NoApp {
    void useDataFolder(const fs::path& root) override { told.push_back(root.string()); }
    std::vector<std::string> told;
  };
  TempFolder temp;
  const fs::path made = temp.path() / "made";
  const fs::path blocked = temp.path() / "blocked";
  writeAll(blocked / "KALVERIN_data/settings", "");
  Listener app;
  const auto run = [&](const char* command, const fs::path& root) {
    return runCommand(kData, command, {{"rootPath", root.string()}}, &app).json().at("success").get<bool>();
  };
  EXPECT_FALSE(run("check_data_directory_structure", made));
  EXPECT_FALSE(run("create_data_directory_structure", blocked));
  // Has to come before the successful calls, since told keeps growing.
  EXPECT_TRUE(app.told.empty());
  EXPECT_TRUE(run("create_data_directory_structure", made));
  EXPECT_TRUE(run("check_data_directory_structure", made));
  // One entry for each success, with the root as it was passed, even when the same folder comes
  // twice.
  EXPECT_EQ(app.told, (std::vector<std::string>{made.string(), made.string()}));
}

TEST(Greet, AnswersAGreetingWithTheName) {
  const Answer answer = runCommand(kData, "greet", {{"name", "Ada Lovelace"}});
  ASSERT_TRUE(answer.ok());
  // Looks for the name alone, so the greeting's wording can change.
  EXPECT_NE(answer.json().get<std::string>().find("Ada Lovelace"), std::string::npos);
}

}  // namespace
}  // namespace kalverin
