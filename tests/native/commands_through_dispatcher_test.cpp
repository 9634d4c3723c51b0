// The data folder's commands as the front end meets them: through kalverin-invoke,
// which runs them with the real command table and dispatcher.
#include <gtest/gtest.h>

#include "command_runner.h"
#include "invoke_session.h"

namespace kalverin {
namespace {

namespace fs = std::filesystem;
using testing::Call;
using testing::entries;
using testing::expectAnswers;
using testing::readAll;
using testing::TempFolder;
using testing::session;
using testing::writeAll;

TEST(CommandsThroughTheDispatcher, SetUpAFreshDataFolderAndUseItsDocuments) {
  TempFolder home;
  const std::string root = (home.path() / "Lighting Plans").string();
  const std::string data = root + "/KALVERIN_data";
  const std::string settings = data + "/settings/fixture-anchors.json";
  const std::string index = data + "/shows/shows-index.json";
  const std::string library = data + "/fixture library/user-library-index.json";
  writeAll(home.path() / "truss.glb", "glb");
  writeAll(data + "/fixture library/gdtf-files/Maker Spot 300.gdtf", "zip");
  const Json ok = {{"ok", {{"success", true}}}};
  const std::vector<Call> calls = {
      {"check_data_directory_structure", {{"rootPath", root}}, {{"ok", {{"success", false}}}}},
      {"create_data_directory_structure", {{"rootPath", root}}, ok},
      {"check_data_directory_structure", {{"rootPath", root}}, ok},
      {"read_show_index", {{"indexPath", index}}, {{"ok", R"({"shows":[],"lastUpdate":0})"}}},
      {"write_show_index", {{"indexPath", index}, {"content", R"({"shows":[],"lastUpdate":5})"}}, {{"ok", nullptr}}},
      {"read_show_index", {{"indexPath", index}}, {{"ok", R"({"shows":[],"lastUpdate":5})"}}},
      {"write_user_library", {{"path", library}, {"content", "[]"}}, ok},
      {"read_user_library", {{"path", library}}, {{"ok", {{"content", "[]"}, {"success", true}}}}},
      {"write_settings_file", {{"path", settings}, {"content", "{}"}}, ok},
      {"read_settings_file", {{"path", settings}}, {{"ok", {{"content", "{}"}, {"success", true}}}}},
      {"read_settings_file",
       {{"path", "settings/a.json"}},
       {{"ok", {{"error", "Settings path must be absolute"}, {"success", false}}}}},
      {"check_file_exists", {{"path", library}}, {{"ok", {{"exists", true}}}}},
      {"resolve_gdtf_specs",
       {{"dir", data + "/fixture library/gdtf-files"}, {"specs", {"maker spot 300", "Nothing.gdtf"}}},
       {{"ok", {{"maker spot 300", data + "/fixture library/gdtf-files/Maker Spot 300.gdtf"}}}}},
      {"write_cached_mesh",
       {{"dataDir", root}, {"sourcePath", (home.path() / "truss.glb").string()}, {"cacheKey", "k"}, {"data", {1, 2}}},
       ok},
      {"read_cached_mesh",
       {{"dataDir", root}, {"sourcePath", (home.path() / "truss.glb").string()}, {"cacheKey", "k"}},
       {{"ok", {{"hit", true}, {"data", {1, 2}}}}}},
      {"read_show_index",
       Json::object(),
       {{"error",
         "invalid args `indexPath` for command `read_show_index`: command read_show_index missing required key "
         "indexPath"}}},
      {"select_directory", Json::object(), {{"ok", "/home/u/My Shows/Bühne"}}},
  };
  expectAnswers(calls, session(calls, "'--pick-folder=/home/u/My Shows/Bühne'"));
  EXPECT_EQ(readAll(data + "/fixture library/gdtf-share-list.json"), "[]");
  for (const auto* folder : {"/settings", "/shows", "/fixture library"})
    for (const auto& name : entries(data + folder)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST(CommandsThroughTheDispatcher, ACancelledFolderChooserAnswersNull) {
  const std::vector<Call> calls = {{"select_directory", Json::object(), {{"ok", nullptr}}}};
  expectAnswers(calls, session(calls));
}

}  // namespace
}  // namespace kalverin
