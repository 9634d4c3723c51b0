/*
 * Checks how copy_3d_asset names, places and refuses copies, by running the command on temporary
 * folders without the dispatcher's checks. The tests call copyAsset, compare the JSON answer and
 * then read the disk below the data folder. A refused copy is still an ok answer, with success
 * false and the reason in error, so both the answer and what was left behind are examined.
 */
#include "commands/assets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "command_runner.h"

namespace kalverin {
namespace {

namespace fs = std::filesystem;
using testing::entries;
using testing::readAll;
using testing::runCommand;
using testing::TempFolder;
using testing::writeAll;

const CommandFamily kAssets = assetCommands();

Json copyAsset(const fs::path& source, const fs::path& dataDir) {
  const Answer answer =
      runCommand(kAssets, "copy_3d_asset", {{"sourcePath", source.string()}, {"dataDir", dataDir.string()}});
  EXPECT_TRUE(answer.ok());
  return answer.json();
}

// Compared as a whole object, so a refusal must carry an empty relative_path and nothing beyond
// these three keys.
Json failure(const std::string& error) { return {{"success", false}, {"relative_path", ""}, {"error", error}}; }

TEST(Copy3dAsset, NamesTheCopyAfterStemMillisecondsAndExtension) {
  // Only the last extension is split off: stage.truss.3ds becomes stage.truss_, the milliseconds
  // and .3ds, and the leading dot of .hidden.fbx stays in the stem.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"truss.glb", R"(truss_(\d+)\.glb)"},
      {"stage.truss.3ds", R"(stage\.truss_(\d+)\.3ds)"},
      {"Big Screen.OBJ", R"(Big Screen_(\d+)\.OBJ)"},
      {".hidden.fbx", R"(\.hidden_(\d+)\.fbx)"},
  };
  for (const auto& [sourceName, pattern] : cases) {
    TempFolder sources, data;
    const fs::path source = sources.path() / sourceName;
    writeAll(source, "model bytes of " + sourceName);
    // Read before the call, so the stamp in the name can be no smaller.
    const auto before =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const Json answer = copyAsset(source, data.path() / "new" / "data");

    ASSERT_EQ(answer.at("success"), true) << sourceName << ": " << answer.dump();
    EXPECT_EQ(answer.size(), 2u) << sourceName;
    // Keys keep their insertion order; sorted by name, relative_path would come first.
    EXPECT_EQ(answer.begin().key(), "success");
    const std::string name = answer.at("relative_path");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(name, match, std::regex(pattern))) << name;
    EXPECT_GE(std::stoll(match[1].str()), before) << name;
    const fs::path folder = data.path() / "new/data/KALVERIN_data/3d files";
    EXPECT_EQ(entries(folder), std::vector<std::string>{name});
    EXPECT_EQ(readAll(folder / name), "model bytes of " + sourceName);
  }
}

TEST(Copy3dAsset, RefusesNamesWithoutStemOrExtension) {
  // An extension of just a dot, or one that is not UTF-8, counts as none, while a stem that is not
  // UTF-8 spoils the whole name. None of these files is created, so the name is judged before the
  // source is opened or a folder is made.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"model", "Source file has no extension"},  {".hidden", "Source file has no extension"},
      {"model.", "Source file has no extension"}, {"model.gl\xFF", "Source file has no extension"},
      {"bad\xFF.glb", "Invalid source filename"}, {"..", "Invalid source filename"},
  };
  for (const auto& [sourceName, error] : cases) {
    TempFolder sources, data;
    EXPECT_EQ(copyAsset(sources.path() / sourceName, data.path()), failure(error)) << sourceName;
    EXPECT_TRUE(entries(data.path()).empty()) << sourceName;
  }
}

TEST(Copy3dAsset, NeverReplacesAnExistingCopy) {
  TempFolder sources, data;
  const fs::path folder = data.path() / "KALVERIN_data/3d files";
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Every name of the next seconds is taken.
  for (auto ms = now; ms < now + 3000; ++ms) writeAll(folder / ("truss_" + std::to_string(ms) + ".glb"), "earlier");
  // With 3000 stamps taken from now on, a copy made in that window meets an existing name and has
  // to find another.
  writeAll(sources.path() / "truss.glb", "new model");

  const Json first = copyAsset(sources.path() / "truss.glb", data.path());
  const Json second = copyAsset(sources.path() / "truss.glb", data.path());
  ASSERT_EQ(first.at("success"), true);
  ASSERT_EQ(second.at("success"), true);
  EXPECT_NE(first.at("relative_path"), second.at("relative_path"));
  for (const auto& answer : {first, second})
    EXPECT_EQ(readAll(folder / answer.at("relative_path").get<std::string>()), "new model");
  for (auto ms = now; ms < now + 3000; ++ms)
    ASSERT_EQ(readAll(folder / ("truss_" + std::to_string(ms) + ".glb")), "earlier") << ms;
}

TEST(Copy3dAsset, ReportsFailuresAndLeavesNoPartialFile) {
  TempFolder sources, data, blocked;
  fs::create_directory(sources.path() / "folder.glb");
  writeAll(blocked.path() / "KALVERIN_data", "a file where the folder should be");
  // The third case has two faults, a folder as source and a file in the way of the target. The
  // target's error wins, so the folder is made before the source is read.
  const std::vector<std::tuple<fs::path, fs::path, std::string>> cases = {
      {sources.path() / "missing.glb", data.path(), "Failed to copy asset: No such file or directory"},
      {sources.path() / "folder.glb", data.path(), "Failed to copy asset: Is a directory"},
      {sources.path() / "folder.glb", blocked.path(), "Failed to create target dir: Not a directory"},
  };
  for (const auto& [source, dataDir, error] : cases) {
    EXPECT_EQ(copyAsset(source, dataDir), failure(error)) << source;
    // Under the blocked folder this path cannot exist, so there is nothing to list.
    if (fs::is_directory(dataDir / "KALVERIN_data/3d files")) {
      EXPECT_TRUE(entries(dataDir / "KALVERIN_data/3d files").empty()) << source;
    }
  }
}

}  // namespace
}  // namespace kalverin
