#include "commands/mvr_import.h"

#include <gtest/gtest.h>

#include "commands/mvr_export.h"
#include "mvr/mvr_import.h"
#include "mvr_test_support.h"
#include "zip/zip_writer.h"

namespace kalverin {
namespace {

namespace fs = std::filesystem;
using kalverin::testing::readAll;
using kalverin::testing::TempFolder;

class RecordingChannel : public ProgressChannel {
 public:
  void send(const Json& message) override { messages.push_back(message.dump()); }
  std::vector<std::string> messages;
};

struct Entry {
  std::string name;
  std::string bytes;
};

std::string writeArchive(const TempFolder& dir, const std::string& name, const std::vector<Entry>& entries) {
  zip::ZipWriter writer(0);
  for (const auto& entry : entries) writer.add(entry.name, entry.bytes);
  const auto bytes = writer.finish();
  return dir.write(name, std::string(bytes.begin(), bytes.end()));
}

std::string scene(const std::string& children) {
  return "<GeneralSceneDescription><Scene><Layers><Layer uuid=\"L\" name=\"Layer\"><ChildList>" + children +
         "</ChildList></Layer></Layers></Scene></GeneralSceneDescription>";
}

struct Folders {
  std::optional<std::string> gdtf, mvr, models;
};

Json importMvr(const std::string& path, const Folders& folders, RecordingChannel* channel = nullptr) {
  static const CommandFamily family = mvrImportCommands();
  auto recorder = std::make_shared<RecordingChannel>();
  Args args;
  args.set("filePath", path);
  if (folders.gdtf) args.set("gdtfOutputDir", *folders.gdtf);
  if (folders.mvr) args.set("mvrOutputDir", *folders.mvr);
  if (folders.models) args.set("modelsOutputDir", *folders.models);
  args.set("onProgress", std::static_pointer_cast<ProgressChannel>(recorder));
  const Answer answer = family.at(0).run(args);
  EXPECT_TRUE(answer.ok());
  if (channel) *channel = *recorder;
  return answer.json();
}

std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(entry.path().lexically_relative(folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ImportMvr, SendsProgressAndUnpacksWhatTheSceneNames) {
  std::string fixtures;
  for (int i = 0; i < 60; ++i) fixtures += "<Fixture uuid=\"F" + std::to_string(i) + "\"><GDTFSpec>Spot</GDTFSpec></Fixture>";
  fixtures += R"(<SceneObject uuid="S"><Geometries><Geometry3D fileName="models/truss.3ds"/>
      <Geometry3D fileName="models/absent.3ds"/></Geometries></SceneObject>)";
  TempFolder dir;
  const std::string path = writeArchive(dir, "My Show.mvr", {{"GeneralSceneDescription.xml", scene(fixtures)},
                                                             {"fixtures/Spot.GDTF", "gdtf bytes"},
                                                             {"readme.gdtf.txt", "not a fixture type"},
                                                             {"models/truss.3ds", "truss bytes"},
                                                             {"models/unused.3ds", "unused"}});
  RecordingChannel progress;
  const Json result = importMvr(path, {dir.file("gdtf"), dir.file("shows"), dir.file("3d")}, &progress);
  EXPECT_EQ(progress.messages,
            (std::vector<std::string>{R"({"stage":"preparing"})", R"({"stage":"extracting"})",
                                      R"({"stage":"parsing","completed":0,"total":61})",
                                      R"({"stage":"parsing","completed":1,"total":61})",
                                      R"({"stage":"parsing","completed":25,"total":61})",
                                      R"({"stage":"parsing","completed":50,"total":61})",
                                      R"({"stage":"parsing","completed":61,"total":61})"}));
  EXPECT_EQ(filesIn(dir.file("gdtf")), (std::vector<std::string>{"Spot.GDTF"}));
  EXPECT_EQ(readAll(dir.file("gdtf/Spot.GDTF")), "gdtf bytes");
  EXPECT_EQ(filesIn(dir.file("3d")), (std::vector<std::string>{"truss.3ds"}));
  EXPECT_EQ(readAll(dir.file("shows/My Show.mvr")), readAll(path));

  EXPECT_EQ(result["success"], true);
  EXPECT_EQ(result["fixtureCount"], 60);
  EXPECT_EQ(result["layerCount"], 1);
  EXPECT_FALSE(result.contains("error"));
  const Json& layer = result["objects"].back();
  EXPECT_EQ(layer.dump(), R"({"id":"L","parentId":null,"name":"Layer","type":"MVRLayer",)"
                          R"("matrix":"{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}","fixtureIdNumeric":0,"addresses":[],)"
                          R"("geometries":[]})");
  const Json& sceneObject = result["objects"][60];
  EXPECT_EQ(sceneObject["geometryFile"], "models/truss.3ds");
  EXPECT_EQ(sceneObject["geometries"][0].dump(),
            R"({"fileName":"models/truss.3ds","matrix":"{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}",)"
            R"("instanceKey":"S/geometry3d/0"})");
}

TEST(ImportMvr, AnswersFailuresInsideTheResult) {
  TempFolder dir;
  const struct {
    const char* name;
    std::string path;
    std::string error;
    std::vector<std::string> warnings;
  } cases[] = {
      {"no file", dir.file("absent.mvr"), "Cannot read file: No such file or directory", {}},
      {"not an archive", dir.write("text.mvr", "plain text"), "file is not a valid MVR archive", {}},
      {"no scene description", writeArchive(dir, "empty.mvr", {{"scene.xml", "<x/>"}}),
       "file is not a valid MVR archive: GeneralSceneDescription.xml not found", {}},
      {"not UTF-8", writeArchive(dir, "latin.mvr", {{"GeneralSceneDescription.xml", "<a>\xE9</a>"}}),
       "Cannot read XML: stream did not contain valid UTF-8", {}},
      {"nothing reconstructed",
       writeArchive(dir, "points.mvr", {{"GeneralSceneDescription.xml", "<Scene><FocusPoint name=\"p\"/></Scene>"}}),
       "no scene objects could be reconstructed", {"MVRFocusPoint 'p' has no UUID \u2014 generated one"}},
  };
  for (const auto& c : cases) {
    const Json result = importMvr(c.path, {std::nullopt, dir.file("copies"), std::nullopt});
    EXPECT_EQ(result.dump(), Json({{"success", false},
                                   {"objects", Json::array()},
                                   {"positions", Json::array()},
                                   {"fixtureCount", 0},
                                   {"layerCount", 0},
                                   {"warnings", c.warnings},
                                   {"skippedTypes", Json::array()},
                                   {"error", c.error}})
                                 .dump())
        << c.name;
  }
  // Even a file that is no archive is kept, under a name in valid UTF-8.
  EXPECT_EQ(readAll(dir.file("copies/text.mvr")), "plain text");
  importMvr(dir.write("caf\xE9.mvr", "latin-1 name"), {std::nullopt, dir.file("copies"), std::nullopt});
  EXPECT_EQ(readAll(dir.file("copies/caf\xEF\xBF\xBD.mvr")), "latin-1 name");
}

TEST(ImportMvr, WritesOnlyPlainFileNamesInsideItsFolders) {
  TempFolder dir;
  fs::create_directories(dir.path() / "3d");
  fs::create_directories(dir.path() / "gdtf");
  const std::string outside = dir.write("outside.3ds", "keep me");
  fs::create_symlink(outside, dir.path() / "3d" / "link.3ds");
  fs::create_directory(dir.path() / "gdtf" / "folder.gdtf");
  const std::string models = R"(<Geometry3D fileName="../../escape.3ds"/><Geometry3D fileName="a\..\..\back.3ds"/>
      <Geometry3D fileName="models/.."/><Geometry3D fileName="link.3ds"/><Geometry3D fileName="."/>)";
  const std::string path = writeArchive(
      dir, "slip.mvr",
      {{"GeneralSceneDescription.xml", scene("<SceneObject uuid=\"S\"><Geometries>" + models + "</Geometries></SceneObject>")},
       {"../../evil.gdtf", "e"}, {"..\\..\\win.gdtf", "w"}, {"dir/...gdtf/..", "d"}, {"folder.gdtf", "f"},
       {"../../escape.3ds", "x"}, {"a\\..\\..\\back.3ds", "b"}, {"models/..", "m"}, {"link.3ds", "l"}, {".", "."}});
  const Json result = importMvr(path, {dir.file("gdtf"), std::nullopt, dir.file("3d")});
  EXPECT_EQ(result["success"], true);
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"3d", "3d/back.3ds", "3d/escape.3ds", "3d/link-2.3ds",
                                                           "3d/link.3ds",
                                                           "gdtf", "gdtf/evil.gdtf", "gdtf/folder.gdtf",
                                                           "gdtf/win.gdtf", "outside.3ds", "slip.mvr"}));
  EXPECT_EQ(readAll(outside), "keep me");
  EXPECT_TRUE(fs::is_directory(dir.path() / "gdtf" / "folder.gdtf"));
}

TEST(ImportMvr, KeepsModelsOfOtherShowsApart) {
  TempFolder dir;
  const std::string folder = dir.file("3d");
  const auto showWith = [&](const std::string& name, const std::string& bytes) {
    return writeArchive(dir, name,
                        {{"GeneralSceneDescription.xml",
                          scene(R"(<Truss uuid="T"><Geometries><Geometry3D fileName="models/truss.3ds"/>
                              </Geometries></Truss>)")},
                         {"models/truss.3ds", bytes}});
  };
  const struct {
    const char* show;
    std::string bytes;
    std::string fileName;
    std::vector<std::string> files;
  } steps[] = {
      {"first.mvr", "first truss", "models/truss.3ds", {"truss.3ds"}},
      {"again.mvr", "first truss", "models/truss.3ds", {"truss.3ds"}},
      {"second.mvr", "second truss", "truss-2.3ds", {"truss-2.3ds", "truss.3ds"}},
      {"third.mvr", "third truss", "truss-3.3ds", {"truss-2.3ds", "truss-3.3ds", "truss.3ds"}},
      {"second again.mvr", "second truss", "truss-2.3ds", {"truss-2.3ds", "truss-3.3ds", "truss.3ds"}},
  };
  for (const auto& step : steps) {
    const Json result = importMvr(showWith(step.show, step.bytes), {std::nullopt, std::nullopt, folder});
    const Json& truss = result["objects"][0];
    EXPECT_EQ(truss["geometryFile"], step.fileName) << step.show;
    EXPECT_EQ(truss["geometries"][0]["fileName"], step.fileName) << step.show;
    EXPECT_EQ(filesIn(folder), step.files) << step.show;
  }
  EXPECT_EQ(readAll(folder + "/truss.3ds"), "first truss");
  EXPECT_EQ(readAll(folder + "/truss-3.3ds"), "third truss");
}

TEST(ImportMvr, CapsWhatItDecompresses) {
  TempFolder dir;
  const std::string big(4096, 'z');
  const std::string xml = scene(R"(<Truss uuid="T"><Geometries><Geometry3D fileName="big.3ds"/>
      <Geometry3D fileName="small.3ds"/></Geometries></Truss>)");
  const std::string path = writeArchive(dir, "big.mvr", {{"GeneralSceneDescription.xml", xml},
                                                         {"big.gdtf", big}, {"small.gdtf", "s"},
                                                         {"big.3ds", big}, {"small.3ds", "s"}});
  const auto quiet = [](const char*, std::optional<std::uint32_t>, std::optional<std::uint32_t>) {};
  const mvr::ImportFolders folders{dir.file("gdtf"), std::nullopt, dir.file("3d")};
  const auto result = mvr::importMvr(path, folders, quiet, {xml.size(), 1000});
  EXPECT_TRUE(result.success);
  EXPECT_EQ(filesIn(dir.file("gdtf")), (std::vector<std::string>{"small.gdtf"}));
  EXPECT_EQ(filesIn(dir.file("3d")), (std::vector<std::string>{"small.3ds"}));

  const auto refused = mvr::importMvr(path, folders, quiet, {xml.size() - 1, 1000});
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.error.value_or("").rfind("Cannot read XML: ", 0), 0u) << refused.error.value_or("");
}

TEST(ImportMvr, ReadsFilesWrittenByOtherPrograms) {
  const struct {
    const char* file;
    int fixtures;
    int layers;
    std::size_t gdtfFiles;
    std::size_t modelFiles;
  } cases[] = {
      {"7-fixtures-sample.mvr", 7, 5, 1, 0},
      {"scene_objects.mvr", 72, 7, 2, 100},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    const Json result = importMvr(std::string(KALVERIN_TESTDATA_DIR) + "/mvr/" + c.file,
                                  {dir.file("gdtf"), std::nullopt, dir.file("3d")});
    EXPECT_EQ(result["success"], true) << c.file;
    EXPECT_EQ(result["fixtureCount"], c.fixtures) << c.file;
    EXPECT_EQ(result["layerCount"], c.layers) << c.file;
    EXPECT_EQ(filesIn(dir.file("gdtf")).size(), c.gdtfFiles) << c.file;
    EXPECT_EQ(filesIn(dir.file("3d")).size(), c.modelFiles) << c.file;
    for (const auto& object : result["objects"]) {
      if (object["type"] != "MVRFixture") continue;
      EXPECT_TRUE(object.contains("gdtfSpec")) << c.file << " " << object["name"];
    }
  }
}

TEST(ImportMvr, GivesBackWhatWasExported) {
  TempFolder dir;
  const std::string gdtf = dir.write("spot.gdtf", "fixture type");
  const std::string model = dir.write("truss.glb", "model bytes");
  const std::string show =
      R"({"name":"Round trip","objects":[{"type":"MVRLayer","uuid":"L","name":"Layer & co","matrix":"{1,0,0}{0,1,0}{0,0,1}{0,0,0}",
      "children":[{"type":"MVRFixture","uuid":"F","name":"Spot","matrix":"{0,1,0}{-1,0,0}{0,0,1}{1500,-2000.5,6000}",
      "gdtfSpec":"Maker@Spot.gdtf","gdtfMode":"Mode 1","fixtureID":"101","fixtureIDNumeric":101,"unitNumber":3,
      "classing":"C","color":{"x":0.3127,"y":0.329,"Y":100},"dmxInvertPan":true,
      "addresses":[{"universe":2,"address":5,"breakId":1},{"universe":1,"address":512}]},
      {"type":"MVRTruss","uuid":"T","name":"Truss","matrix":"{1,0,0}{0,1,0}{0,0,1}{0,0,5000}",
      "geometries":[{"fileName":"models/truss.glb","matrix":"{1,0,0}{0,1,0}{0,0,1}{100,0,0}"}]}]}]})";
  const std::string output = dir.file("round.mvr");
  Args exportArgs;
  exportArgs.set("showJson", show);
  exportArgs.set("outputPath", output);
  exportArgs.set("filesToEmbed", Json::parse(R"([["Maker@Spot.gdtf",")" + gdtf + R"("],["models/truss.glb",")" +
                                             model + R"("]])"));
  ASSERT_EQ(mvrExportCommands().at(0).run(exportArgs).json()["success"], true);

  const Json result = importMvr(output, {dir.file("gdtf"), std::nullopt, dir.file("3d")});
  ASSERT_EQ(result["objects"].size(), 3u);
  const Json& fixture = result["objects"][0];
  EXPECT_EQ(fixture.dump(),
            R"({"id":"F","parentId":"L","name":"Spot","type":"MVRFixture",)"
            R"("matrix":"{0,1,0}{-1,0,0}{0,0,1}{1500,-2000.5,6000}","gdtfSpec":"Maker@Spot.gdtf",)"
            R"("gdtfMode":"Mode 1","fixtureId":"101","fixtureIdNumeric":101,)"
            R"("addresses":[{"universe":2,"address":5,"breakId":1},{"universe":1,"address":512,"breakId":0}],)"
            R"("classing":"C","geometries":[],"unitNumber":3,"color":{"x":0.3127,"y":0.329,"Y":100.0},)"
            R"("dmxInvertPan":true})");
  const Json& truss = result["objects"][1];
  EXPECT_EQ(truss["geometries"][0]["fileName"], "models/truss.glb");
  EXPECT_EQ(truss["geometries"][0]["matrix"], "{1,0,0}{0,1,0}{0,0,1}{100,0,0}");
  EXPECT_EQ(truss["matrix"], "{1,0,0}{0,1,0}{0,0,1}{0,0,5000}");
  EXPECT_EQ(result["objects"][2]["name"], "Layer & co");
  EXPECT_EQ(readAll(dir.file("gdtf/Maker@Spot.gdtf")), "fixture type");
  EXPECT_EQ(readAll(dir.file("3d/truss.glb")), "model bytes");
}

}  // namespace
}  // namespace kalverin
