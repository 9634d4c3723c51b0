/*
 * Exercises the settings commands from the path guard up to whole reads and writes in a temporary
 * folder. settingsFilePath judges and rebuilds a path from its text alone, and the commands report
 * its refusals, like file errors, inside a JSON answer. The last test covers the names of the
 * temporary files used beside a target. Answers are compared as dumped text, so an extra or
 * missing key fails as well.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "command_runner.h"
#include "commands/file_io.h"
#include "commands/settings.h"

namespace kalverin {
namespace {

namespace fs = std::filesystem;
using testing::entries;
using testing::readAll;
using testing::runCommand;
using testing::TempFolder;
using testing::writeAll;

const CommandFamily kSettings = settingsCommands();

const std::string kNotInSettings = "Settings path must be a .json file directly under 'KALVERIN_data/settings'";

// The guard looks at whole segments and exact case. "settings/../settings/a.json" is refused
// although it leads to the right folder, while "..json" passes, because it is a file name ending
// in .json and not a ".." step. A bare ".json" has no name before its extension and is refused.
TEST(SettingsPathGuard, AcceptsOnlyJsonFilesDirectlyInTheSettingsFolder) {
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"settings/fixture-anchors.json", "Settings path must be absolute"},
      {"", "Settings path must be absolute"},
      {"/home/u/KALVERIN_data/settings/../settings/a.json", "Settings path must not contain '..'"},
      {"/home/u/KALVERIN_data/settings/a.JSON", kNotInSettings},
      {"/home/u/KALVERIN_data/settings/sub/a.json", kNotInSettings},
      {"/home/u/KALVERIN_Data/settings/a.json", kNotInSettings},
      {"/home/u/KALVERIN_data/settings/.json", kNotInSettings},
      {"/home/u/KALVERIN_data/settings/a.json.bak", kNotInSettings},
      {"/KALVERIN_data/a.json", kNotInSettings},
      {"/settings/a.json", kNotInSettings},
  };
  for (const auto& [path, refusal] : refused) {
    const auto guarded = settingsFilePath(path);
    ASSERT_FALSE(guarded.ok()) << path;
    EXPECT_EQ(guarded.failure().detail, refusal) << path;
  }
  // An accepted path comes back rebuilt: doubled slashes, "." segments and a slash at the end are
  // gone.
  const std::vector<std::pair<std::string, std::string>> accepted = {
      {"/home/u//KALVERIN_data/./settings/a.json/", "/home/u/KALVERIN_data/settings/a.json"},
      {"/KALVERIN_data/settings/fixture-anchors.json", "/KALVERIN_data/settings/fixture-anchors.json"},
      {"/home/u/KALVERIN_data/settings/..json", "/home/u/KALVERIN_data/settings/..json"},
  };
  for (const auto& [path, rebuilt] : accepted) {
    const auto guarded = settingsFilePath(path);
    ASSERT_TRUE(guarded.ok()) << path << ": " << guarded.failure().detail;
    EXPECT_EQ(guarded->string(), rebuilt) << path;
  }
}

TEST(SettingsCommands, RefuseAPathOutsideWithoutTouchingTheFileSystem) {
  TempFolder temp;
  // Lies in the temporary folder, so a write that slipped past the guard would succeed and leave
  // entries behind.
  const std::string outside = (temp.path() / "KALVERIN_data/other/a.json").string();
  const Json failure = {{"error", kNotInSettings}, {"success", false}};
  EXPECT_EQ(runCommand(kSettings, "read_settings_file", {{"path", outside}}).json().dump(), failure.dump());
  EXPECT_EQ(runCommand(kSettings, "write_settings_file", {{"path", outside}, {"content", "{}"}}).json().dump(),
            failure.dump());
  // Not even the parent folders may have been made.
  EXPECT_TRUE(entries(temp.path()).empty());
}

TEST(SettingsCommands, WriteThenReadThroughAnUntidyPath) {
  // The empty document is tried too, since it must read back as "" and not as null, the answer for
  // a file that is not there.
  for (const std::string& content : {std::string("{\n  \"anchors\": []\n}"), std::string()}) {
    TempFolder temp;
    const std::string untidy = temp.path().string() + "//KALVERIN_data/./settings/a.json/";
    const fs::path file = temp.path() / "KALVERIN_data/settings/a.json";

    // A missing file counts as success, so a first start needs no special handling by the caller.
    EXPECT_EQ(runCommand(kSettings, "read_settings_file", {{"path", untidy}}).json().dump(),
              R"({"content":null,"success":true})");
    // The temporary folder is still empty here, so the write has to make KALVERIN_data and
    // settings itself.
    EXPECT_EQ(runCommand(kSettings, "write_settings_file", {{"path", untidy}, {"content", content}}).json().dump(),
              R"({"success":true})");
    EXPECT_EQ(readAll(file), content);
    EXPECT_EQ(runCommand(kSettings, "read_settings_file", {{"path", untidy}}).json().dump(),
              Json({{"content", content}, {"success", true}}).dump());
    // The document must stand alone: a temporary file left beside it would show up in this list.
    EXPECT_EQ(entries(file.parent_path()), std::vector<std::string>{"a.json"});
  }
}

// One obstacle put in the way of a command, and how the error text it causes must begin.
struct FailureCase {
  const char* label;
  const char* command;
  const char* blockingFile;    // relative to the temporary folder, or nullptr
  const char* blockingFolder;  // relative to the temporary folder, or nullptr
  std::string error;           // start of the `error` text
};

TEST(SettingsCommands, ReportFailuresInsideTheAnswerAndLeaveNoTemporaryFile) {
  const std::vector<FailureCase> cases = {
      {"settings is a regular file", "write_settings_file", "KALVERIN_data/settings", nullptr,
       "Failed to create directory: "},
      {"a folder where the document should be", "write_settings_file", nullptr, "KALVERIN_data/settings/a.json",
       "Failed to write settings file: "},
      {"a folder read as a document", "read_settings_file", nullptr, "KALVERIN_data/settings/a.json",
       "Failed to read settings file: "},
      {"invalid UTF-8", "read_settings_file", "KALVERIN_data/settings/a.json", nullptr,
       "Failed to read settings file: stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    TempFolder temp;
    // These two bytes are not valid UTF-8, which the last row relies on; where the file merely
    // stands in place of the settings folder, its content does not matter.
    if (c.blockingFile) writeAll(temp.path() / c.blockingFile, "\xFF\xFE");
    if (c.blockingFolder) fs::create_directories(temp.path() / c.blockingFolder);
    // Taken after the obstacle is in place, so that only what the command itself leaves behind
    // makes a difference.
    const auto before = entries(temp.path());
    const std::string path = (temp.path() / "KALVERIN_data/settings/a.json").string();
    const Answer answer = runCommand(kSettings, c.command, {{"path", path}, {"content", "{}"}});
    // The command as such succeeds; the failure is told by "success" and "error" in its JSON.
    ASSERT_TRUE(answer.ok()) << c.label;
    const std::string error = answer.json().value("error", "");
    // rfind from position 0 tests for a prefix, as the system's own wording may follow it.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.label << ": " << error;
    // Built with the error just received, so this fixes the rest of the answer whatever that
    // wording is.
    EXPECT_EQ(answer.json().dump(), Json({{"error", error}, {"success", false}}).dump()) << c.label;
    EXPECT_EQ(entries(temp.path()), before) << c.label;
  }
}

TEST(TemporaryFiles, AreNamedAfterTheTargetTheProcessAndACounter) {
  const fs::path target = "/data/KALVERIN_data/settings/fixture-anchors.json";
  const fs::path first = temporaryPathFor(target);
  const fs::path second = temporaryPathFor(target);
  // The same folder keeps both names in one file system, as a rename from one to the other
  // requires.
  EXPECT_EQ(first.parent_path(), target.parent_path());
  std::smatch match;
  const std::string name = first.filename().string();
  ASSERT_TRUE(std::regex_match(name, match, std::regex(R"(fixture-anchors\.json\.(\d+)-(\d+)\.tmp)"))) << name;
  EXPECT_EQ(match[1].str(), std::to_string(::getpid()));
  // The counter rises by one per call: if the first name ends in "-7.tmp", the second must end in
  // "-8.tmp".
  const std::string next = "fixture-anchors.json." + std::to_string(::getpid()) + "-" +
                           std::to_string(std::stoull(match[2].str()) + 1) + ".tmp";
  EXPECT_EQ(second.filename().string(), next);
  // A byte that is not UTF-8 becomes U+FFFD, written EF BF BD, in the temporary name.
  EXPECT_EQ(temporaryPathFor("/x/bad\xFFname.json").filename().string().rfind("bad\xEF\xBF\xBDname.json.", 0), 0u);
}

}  // namespace
}  // namespace kalverin
