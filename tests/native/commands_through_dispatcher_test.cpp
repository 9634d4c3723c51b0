// The data folder's commands as the front end meets them: through kalverin-invoke,
// which runs them with the real command table and dispatcher.
#include <gtest/gtest.h>

#include "command_runner.h"
#include "fixtures.h"
#include "gdtf/simplified_document.h"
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

// One session runs these calls in order, and later ones depend on earlier ones: files are written
// and then read back, and the second folder check passes only because of the creation before it.
TEST(CommandsThroughTheDispatcher, SetUpAFreshDataFolderAndUseItsDocuments) {
  TempFolder home;
  const std::string root = (home.path() / "Lighting Plans").string();
  const std::string data = root + "/KALVERIN_data";
  const std::string settings = data + "/settings/fixture-anchors.json";
  const std::string index = data + "/shows/shows-index.json";
  const std::string library = data + "/fixture library/user-library-index.json";
  writeAll(home.path() / "truss.glb", "glb");
  // This write already makes part of the data folder, so the first check fails on the missing
  // settings and shows folders, and the creation has to leave the archive in place for
  // resolve_gdtf_specs.
  writeAll(data + "/fixture library/gdtf-files/Maker Spot 300.gdtf", "zip");
  const Json ok = {{"ok", {{"success", true}}}};
  // The first index read comes before any write and answers an empty index, as text rather than as
  // an object. Specs match without regard to case or the .gdtf ending, and one without a file,
  // Nothing.gdtf, is left out of the answer. The mesh is read back with the same folder, source
  // and key; its bytes 1 and 2 are AQI= in base64. A relative settings path gives an ok answer
  // with success false, whereas a missing key rejects the call with an error.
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
       {{"ok", {{"hit", true}, {"data", {{"$base64", "AQI="}}}}}}},
      {"read_show_index",
       Json::object(),
       {{"error",
         "invalid args `indexPath` for command `read_show_index`: command read_show_index missing required key "
         "indexPath"}}},
      {"select_directory", Json::object(), {{"ok", "/home/u/My Shows/Bühne"}}},
  };
  // The inner quotes keep the path one argument despite its space.
  expectAnswers(calls, session(calls, "'--pick-folder=/home/u/My Shows/Bühne'"));
  EXPECT_EQ(readAll(data + "/fixture library/gdtf-share-list.json"), "[]");
  // A name with .tmp here would be a temporary file that a write left behind.
  for (const auto* folder : {"/settings", "/shows", "/fixture library"})
    for (const auto& name : entries(data + folder)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// Cancelling is a normal outcome: with no folder flag given to the session, the answer is ok with
// null, not an error.
TEST(CommandsThroughTheDispatcher, ACancelledFolderChooserAnswersNull) {
  const std::vector<Call> calls = {{"select_directory", Json::object(), {{"ok", nullptr}}}};
  expectAnswers(calls, session(calls));
}

TEST(CommandsThroughTheDispatcher, ReadAFixtureTypeArchiveAndAPrimitive) {
  TempFolder folder;
  const std::string xml = "<GDTF><FixtureType Name=\"S\"/></GDTF>";
  // The archive holds just a description and one model, so the model list has one entry and the
  // other kinds must come back empty.
  const auto path =
      folder.write("f.gdtf", test::zipArchive({test::entry("description.xml", xml), test::entry("models/a.glb", "A")}));
  // extractDir is the archive's own path, and read_gdtf_file takes that path plus the name listed
  // under models; QQ== is the single byte A. The parsed data is compared with what
  // simplify_gdtf_xml gives for the same text, so this checks the passage through the dispatcher,
  // not the shape of the document. A primitive name that climbs out with .. is refused as a name,
  // while 1.0/missing.3ds is accepted and fails on reading.
  const std::vector<Call> calls = {
      {"extract_gdtf_resources",
       {{"path", path}},
       {{"ok",
         {{"success", true},
          {"extractDir", path},
          {"resources", {{"models", {"models/a.glb"}}, {"wheels", Json::array()}, {"textures", Json::array()},
                         {"thumbnail", nullptr}}},
          {"unreadable", Json::array()},
          {"error", nullptr}}}}},
      {"read_gdtf_file",
       {{"gdtfPath", path}, {"filePath", "models/a.glb"}},
       {{"ok", {{"success", true}, {"data", {{"$base64", "QQ=="}}}, {"error", nullptr}}}}},
      {"parse_gdtf_file",
       {{"path", path}},
       {{"ok", {{"success", true}, {"data", *gdtf::simplify_gdtf_xml(xml)}, {"error", nullptr}}}}},
      {"read_primitive_model", {{"name", "../x.3ds"}}, {{"error", "Invalid primitive model name: ../x.3ds"}}},
      {"read_primitive_model",
       {{"name", "1.0/missing.3ds"}},
       {{"error", "Failed to read primitive model '1.0/missing.3ds': No such file or directory"}}},
  };
  expectAnswers(calls, session(calls));
  // The shipped primitives are found through the resource folder: a 3DS file's first byte 0x4D.
  auto head = session({{"read_primitive_model", {{"name", "1.0/primitivetype_head.3ds"}}, nullptr}});
  // The model's full content is not spelled out, so this answer is inspected here instead of by
  // expectAnswers; the size check keeps head[0] within bounds.
  ASSERT_EQ(head.size(), 1u);
  // Base64 turns the first six bits of 0x4D, 01001101, into T and starts the next character with
  // the remaining 01; U then means the second byte begins with 0100.
  EXPECT_EQ(head[0]["ok"]["data"]["$base64"].get<std::string>().substr(0, 2), "TU");
}

// The system reads a path only up to a NUL, so "{outside}\0/KALVERIN_data/settings/a.json" would pass
// the settings guard and read {outside}: every path argument refuses a NUL before anything is touched.
TEST(CommandsThroughTheDispatcher, EveryPathArgumentRefusesANulCharacter) {
  TempFolder home;
  // The only file in the folder, so the listing at the end shows whether a call wrote anything.
  writeAll(home.path() / "secret.json", "{\"secret\": 1}");
  const std::string root = home.path().string();
  // Cut at the NUL this names an existing file, so a read that got through would succeed. The NUL
  // is added as a string of length one, because a literal would end at it.
  const std::string cut = root + "/secret.json" + std::string(1, '\0') + "/KALVERIN_data/settings/a.json";
  // Cut at the NUL this names nothing yet, so a write that got through would leave stray in the
  // folder.
  const std::string stray = root + "/stray" + std::string(1, '\0') + "/KALVERIN_data/settings/a.json";
  const std::string file = root + "/secret.json";
  // A well-formed channel, so import_mvr can be refused for its path alone.
  const Json channel = {{"__channel", 1}};
  const Json embed = {{"archiveName", "a.gdtf"}, {"sourcePath", file}};
  // Each row spoils one argument and keeps the others valid, so the error has to name that key;
  // copy_3d_asset, for one, has a row for each of its two paths. The entry name given to
  // read_gdtf_file and the primitive's name are held to the same rule.
  const struct {
    const char* cmd;
    Json args;
    const char* key;
    std::string value;  // the refused text
  } cases[] = {
      {"read_settings_file", {{"path", cut}}, "path", cut},
      {"write_settings_file", {{"path", stray}, {"content", "{}"}}, "path", stray},
      {"check_data_directory_structure", {{"rootPath", cut}}, "rootPath", cut},
      {"create_data_directory_structure", {{"rootPath", stray}}, "rootPath", stray},
      {"read_show_index", {{"indexPath", cut}}, "indexPath", cut},
      {"write_show_index", {{"indexPath", stray}, {"content", "{}"}}, "indexPath", stray},
      {"read_user_library", {{"path", cut}}, "path", cut},
      {"write_user_library", {{"path", stray}, {"content", "[]"}}, "path", stray},
      {"check_file_exists", {{"path", cut}}, "path", cut},
      {"extract_gdtf_resources", {{"path", cut}}, "path", cut},
      {"read_gdtf_file", {{"gdtfPath", cut}, {"filePath", "a"}}, "gdtfPath", cut},
      {"read_gdtf_file", {{"gdtfPath", file}, {"filePath", cut}}, "filePath", cut},
      {"read_primitive_model", {{"name", cut}}, "name", cut},
      {"parse_gdtf_file", {{"path", cut}}, "path", cut},
      {"copy_3d_asset", {{"sourcePath", cut}, {"dataDir", root}}, "sourcePath", cut},
      {"copy_3d_asset", {{"sourcePath", file}, {"dataDir", stray}}, "dataDir", stray},
      {"read_cached_mesh", {{"dataDir", stray}, {"sourcePath", file}, {"cacheKey", "k"}}, "dataDir", stray},
      {"write_cached_mesh", {{"dataDir", root}, {"sourcePath", cut}, {"cacheKey", "k"}, {"data", {1}}}, "sourcePath",
       cut},
      {"resolve_gdtf_specs", {{"dir", cut}, {"specs", Json::array()}}, "dir", cut},
      {"export_mvr", {{"showJson", "{}"}, {"outputPath", stray}, {"filesToEmbed", Json::array()}}, "outputPath",
       stray},
      {"import_mvr", {{"filePath", cut}, {"onProgress", channel}}, "filePath", cut},
      {"import_mvr", {{"filePath", file}, {"gdtfOutputDir", stray}, {"onProgress", channel}}, "gdtfOutputDir", stray},
      {"import_mvr", {{"filePath", file}, {"mvrOutputDir", stray}, {"onProgress", channel}}, "mvrOutputDir", stray},
      {"import_mvr", {{"filePath", file}, {"modelsOutputDir", stray}, {"onProgress", channel}}, "modelsOutputDir",
       stray},
      {"gdtf_download_file", {{"rid", 1}, {"outputPath", stray}}, "outputPath", stray},
  };
  std::vector<Call> calls;
  for (const auto& c : cases) {
    calls.push_back({c.cmd, c.args,
                     {{"error", std::string("invalid args `") + c.key + "` for command `" + c.cmd +
                                    "`: invalid value: " + Json(c.value).dump() +
                                    ", expected a path without NUL characters"}}});
  }
  const std::string embedded = root + "/a" + std::string(1, '\0') + ".gdtf";
  // The paths inside filesToEmbed are checked too. The first entry is good and only one field of
  // the second is spoiled, so the error must give index 1 and that field's name.
  for (const char* field : {"archiveName", "sourcePath"}) {
    Json entry = embed;
    entry[field] = embedded;
    calls.push_back({"export_mvr",
                     {{"showJson", "{}"}, {"outputPath", root + "/out.mvr"}, {"filesToEmbed", {embed, entry}}},
                     {{"error", std::string("invalid args `filesToEmbed` for command `export_mvr`: invalid value at "
                                            "index 1: ") +
                                    field + " " + Json(embedded).dump() + ", expected a path without NUL characters"}}});
  }
  expectAnswers(calls, session(calls));
  // out.mvr must be missing as well: a bad entry in the list stops the export before its output
  // file appears.
  EXPECT_EQ(entries(home.path()), std::vector<std::string>{"secret.json"}) << "no stray folder or file";
}

// Each command's arguments come from its own table: a key the page leaves out, misspells or
// sends with another type rejects the call naming that key and command, and nothing runs;
// null stands for an optional argument left out.
TEST(CommandsThroughTheDispatcher, ArgumentFaultsRejectTheCallBeforeTheCommandRuns) {
  TempFolder home;
  const std::string root = home.path().string();
  const std::string index = root + "/shows-index.json";
  const Json channel = {{"__channel", 1}};
  // The common form of an argument error: key, command, then a reason that depends on the fault.
  const auto rejected = [](const std::string& key, const std::string& cmd, const std::string& reason) {
    return Json{{"error", "invalid args `" + key + "` for command `" + cmd + "`: " + reason}};
  };
  const auto missing = [&](const std::string& key, const std::string& cmd) {
    return rejected(key, cmd, "command " + cmd + " missing required key " + key);
  };
  // Keys match exactly, so Path does not stand for path, nor RID for rid. Positions count from 0:
  // in the data 1, 256 the second value fails at index 1. An entry of filesToEmbed given as a list
  // needs exactly two elements, so three and one both fail by length. copy_3d_asset lacks
  // sourcePath and has a dataDir of the wrong type, yet only sourcePath is reported. The null
  // expectedContent at the end lets the write through, and the read after it proves that it
  // happened.
  const std::vector<Call> calls = {
      // Missing keys, and keys misspelt in letter case or in full.
      {"greet", Json::object(), missing("name", "greet")},
      {"read_user_library", {{"Path", root}}, missing("path", "read_user_library")},
      {"import_mvr", {{"filepath", root + "/a.mvr"}, {"onProgress", channel}}, missing("filePath", "import_mvr")},
      {"import_mvr", {{"filePath", root + "/a.mvr"}, {"progress", channel}}, missing("onProgress", "import_mvr")},
      {"write_show_index", {{"indexPath", index}, {"contents", "{}"}}, missing("content", "write_show_index")},
      {"read_cached_mesh", {{"dataDir", root}, {"sourcePath", root}, {"cachekey", "k"}},
       missing("cacheKey", "read_cached_mesh")},
      {"gdtf_download_file", {{"RID", 1}}, missing("rid", "gdtf_download_file")},
      // Values of another type; null is no text where a text is required.
      {"write_settings_file", {{"path", root + "/KALVERIN_data/settings/a.json"}, {"content", nullptr}},
       rejected("content", "write_settings_file", "invalid type: null, expected a string")},
      {"import_mvr", {{"filePath", root + "/a.mvr"}, {"gdtfOutputDir", 3}, {"onProgress", channel}},
       rejected("gdtfOutputDir", "import_mvr", "invalid type: number, expected a string or null")},
      {"import_mvr", {{"filePath", root + "/a.mvr"}, {"onProgress", "1"}},
       rejected("onProgress", "import_mvr", "invalid type: string, expected a message channel")},
      {"resolve_gdtf_specs", {{"dir", root}, {"specs", "a.gdtf"}},
       rejected("specs", "resolve_gdtf_specs", "invalid type: string, expected a list of strings")},
      {"write_cached_mesh", {{"dataDir", root}, {"sourcePath", root}, {"cacheKey", "k"}, {"data", {1, 256}}},
       rejected("data", "write_cached_mesh", "invalid value at index 1: 256, expected an integer from 0 to 255")},
      {"gdtf_download_file", {{"rid", "7"}},
       rejected("rid", "gdtf_download_file", "invalid type: string, expected an integer from 0 to 4294967295")},
      {"export_mvr", {{"showJson", "{}"}, {"outputPath", root + "/a.mvr"}, {"filesToEmbed", {{"a", "b", "c"}}}},
       rejected("filesToEmbed", "export_mvr", "invalid length 3, expected fewer elements in array")},
      {"export_mvr", {{"showJson", "{}"}, {"outputPath", root + "/a.mvr"}, {"filesToEmbed", {{"a"}}}},
       rejected("filesToEmbed", "export_mvr", "invalid length 1, expected struct EmbedEntry with 2 elements")},
      // The first faulty argument in the table's order decides.
      {"copy_3d_asset", {{"dataDir", 2}}, missing("sourcePath", "copy_3d_asset")},
      {"write_user_library", {{"path", root + "/lib.json"}, {"content", 1}, {"expectedContent", 2}},
       rejected("content", "write_user_library", "invalid type: number, expected a string")},
      // Optional arguments: null and absent alike mean not given.
      {"write_show_index", {{"indexPath", index}, {"content", "{\"shows\":[]}"}, {"expectedContent", nullptr}},
       {{"ok", nullptr}}},
      {"read_show_index", {{"indexPath", index}}, {{"ok", "{\"shows\":[]}"}}},
  };
  expectAnswers(calls, session(calls));
  // Several refused calls name outputs in this folder, such as lib.json and a.mvr, and none of
  // them may appear.
  EXPECT_EQ(entries(home.path()), std::vector<std::string>{"shows-index.json"}) << "only the accepted call wrote";
}

// A fixture-type spec is a file name; one holding a NUL names no file and stays unresolved.
TEST(CommandsThroughTheDispatcher, ASpecHoldingANulIsNotResolved) {
  TempFolder folder;
  // The file without an extension is what a lookup cut at the NUL would find.
  folder.write("Spot", "not a fixture type");
  folder.write("Spot.gdtf", "zip");
  const std::string spec = std::string("Spot") + std::string(1, '\0') + ".gdtf";
  // Unlike a NUL in dir, one in a spec does not reject the call: that spec is left out and the
  // other is still resolved. Spot answers with the file of exactly that name, although Spot.gdtf
  // exists too.
  const std::vector<Call> calls = {
      {"resolve_gdtf_specs",
       {{"dir", folder.path().string()}, {"specs", {spec, "Spot"}}},
       {{"ok", {{"Spot", (folder.path() / "Spot").string()}}}}},
  };
  expectAnswers(calls, session(calls));
}

}  // namespace
}  // namespace kalverin
