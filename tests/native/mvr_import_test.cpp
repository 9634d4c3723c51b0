/*
 * Imports MVR archives built inside temporary folders, then checks the JSON answer together with
 * the files that ended up on disk. Most tests write an archive with writeArchive, run the
 * registered command through importMvr below and list the output folders with filesIn. Tests about
 * size limits call mvr::importMvr directly, because it takes the limits as an argument. The folder
 * on disk is the state that successive imports share: where a test imports several times into one
 * folder, each step expects what the steps before it left there, so their order counts. One test
 * goes the whole way round, from a show through the export command and back through the import.
 */
#include "commands/mvr_import.h"

#include <gtest/gtest.h>

#include "command_runner.h"
#include "commands/mvr_export.h"
#include "fixtures.h"
#include "model_files.h"
#include "mvr/export_records.h"
#include "mvr/matrix_text.h"
#include "mvr/mvr_import.h"
#include "mvr_test_support.h"
#include "small_file_system.h"
#include "zip/zip_writer.h"

namespace kalverin {
namespace {

namespace fs = std::filesystem;
using kalverin::test::glb;
using kalverin::test::tdsWithTexture;
using kalverin::testing::readAll;
using kalverin::testing::TempFolder;

// Stores each progress message as its dumped text, so a comparison covers key order and number
// format as well as the values.
class RecordingChannel : public ProgressChannel {
 public:
  void send(const Json& message) override { messages.push_back(message.dump()); }
  std::vector<std::string> messages;
};

// One member of an archive to be built. The name goes to the writer unchanged, so a test can put
// folders, backslashes or ".." into it.
struct Entry {
  std::string name;
  std::string bytes;
};

// Writes the members in the order given and returns the path of the archive. Order matters to
// tests in which two members compete for one file name. The checks are EXPECT because the ASSERT
// forms return without a value, which a function returning a string cannot do.
std::string writeArchive(const TempFolder& dir, const std::string& name, const std::vector<Entry>& entries) {
  zip::ZipWriter writer(0);
  for (const auto& entry : entries) EXPECT_TRUE(writer.add(entry.name, entry.bytes)) << entry.name;
  const auto bytes = writer.finish();
  EXPECT_TRUE(bytes);
  // Building the string from a range keeps the zero bytes of the ZIP, which a C string would end
  // at.
  return dir.write(name, std::string(bytes->begin(), bytes->end()));
}

// A fixture-type file: a ZIP archive whose description.xml holds `text`, stored, so the file
// is a little larger than the text.
std::string gdtf(const std::string& text) {
  // Texts of equal length give archives of equal size but different bytes, which the test about
  // equal sizes further down depends on.
  return kalverin::test::zipArchive({kalverin::test::entry("description.xml", text, kalverin::test::Method::Stored)});
}

// Wraps the children in one layer with the id "L". The text goes in unescaped, so it must be
// well-formed XML. Objects come back with the children before their layer, so objects[0] is the
// first child and the layer comes last.
std::string scene(const std::string& children) {
  return "<GeneralSceneDescription><Scene><Layers><Layer uuid=\"L\" name=\"Layer\"><ChildList>" + children +
         "</ChildList></Layer></Layers></Scene></GeneralSceneDescription>";
}

// The three output folders in the order the tests' brace lists use: fixture types, archive copies,
// models. An absent one is left out of the arguments altogether instead of being sent as an empty
// string, and {} asks for no output at all.
struct Folders {
  std::optional<std::string> gdtf, mvr, models;
};

// Runs the import command as the dispatcher would and returns its parsed answer. A caller that
// wants the progress messages passes a channel, which receives a copy of them once the command has
// returned.
Json importMvr(const std::string& path, const Folders& folders, RecordingChannel* channel = nullptr) {
  // Built at the first call and reused by later ones; the command itself is the family's first
  // entry.
  static const CommandFamily family = mvrImportCommands();
  auto recorder = std::make_shared<RecordingChannel>();
  // The callback travels as a marker object holding a channel number. The number does not matter
  // here, since openChannel below ignores it and hands out the recorder.
  Json args{{"filePath", path}, {"onProgress", {{"__channel", 1}}}};
  if (folders.gdtf) args["gdtfOutputDir"] = *folders.gdtf;
  if (folders.mvr) args["mvrOutputDir"] = *folders.mvr;
  if (folders.models) args["modelsOutputDir"] = *folders.models;
  DispatcherServices services;
  // The lambda shares ownership of the recorder, so the command's side and this function see the
  // same messages, and they can still be read after the run.
  services.openChannel = [recorder](std::uint64_t) { return recorder; };
  const Answer answer = testing::runSpec(family.at(0), args, services);
  // The command answers with finished text, which the byte-for-byte test further down reads
  // directly; json() parses it for the other tests.
  EXPECT_TRUE(answer.isSerialized());
  if (channel) *channel = *recorder;
  return answer.json();
}

// Lists everything below the folder by relative path, subfolders included, so a stray empty folder
// shows up too. A missing folder gives an empty list, the same as an empty one. Sorting is by
// byte: capitals come before small letters, and "x-2.gdtf" before "x.gdtf" because '-' is less
// than '.'.
std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(entry.path().lexically_relative(folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// The total of 61 is 60 fixtures plus one scene object; the layer is not counted. Progress is
// expected at 0, at 1, at each multiple of 25 and at the end, which gives 0, 1, 25, 50 and 61.
TEST(ImportMvr, SendsProgressAndUnpacksWhatTheSceneNames) {
  std::string fixtures;
  for (int i = 0; i < 60; ++i) fixtures += "<Fixture uuid=\"F" + std::to_string(i) + "\"><GDTFSpec>Spot</GDTFSpec></Fixture>";
  // The second model is missing from the archive. That must not fail the import, nor keep the
  // first one from being unpacked.
  fixtures += R"(<SceneObject uuid="S"><Geometries><Geometry3D fileName="models/truss.3ds"/>
      <Geometry3D fileName="models/absent.3ds"/></Geometries></SceneObject>)";
  TempFolder dir;
  // The fixtures ask for "Spot" while the member lies in a folder and ends in ".GDTF", so the
  // suffix counts in either case. "readme.gdtf.txt" has the letters in the middle of its name and
  // must not land in the library, and unused.3ds stays in the archive because the scene does not
  // name it.
  const std::string path = writeArchive(dir, "My Show.mvr", {{"GeneralSceneDescription.xml", scene(fixtures)},
                                                             {"fixtures/Spot.GDTF", gdtf("spot")},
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
  EXPECT_EQ(readAll(dir.file("gdtf/Spot.GDTF")), gdtf("spot"));
  EXPECT_EQ(filesIn(dir.file("3d")), (std::vector<std::string>{"truss.3ds"}));
  // The kept copy has the archive's own file name, space included, and the same bytes.
  EXPECT_EQ(readAll(dir.file("shows/My Show.mvr")), readAll(path));

  EXPECT_EQ(result["success"], true);
  EXPECT_EQ(result["fixtureCount"], 60);
  EXPECT_EQ(result["layerCount"], 1);
  EXPECT_FALSE(result.contains("error"));
  // The layer follows its children in the list. Its dumped form also pins the defaults: a null
  // parent, empty lists, a numeric fixture id of 0 and an identity matrix of four rows with three
  // numbers each.
  const Json& layer = result["objects"].back();
  EXPECT_EQ(layer.dump(), R"({"id":"L","parentId":null,"name":"Layer","type":"MVRLayer",)"
                          R"("matrix":"{1,0,0}{0,1,0}{0,0,1}{0,0,0}","addresses":[],"geometries":[],)"
                          R"("fixtureIdNumeric":0})");
  // Objects 0 to 59 are the fixtures, so the scene object is at 60 and the layer at 61.
  const Json& sceneObject = result["objects"][60];
  EXPECT_EQ(sceneObject["geometryFile"], "models/truss.3ds");
  // A geometry's matrix has four numbers a row, unlike the layer's. The instance key joins the
  // object's id, the kind of element and its index: "S", "geometry3d", 0.
  EXPECT_EQ(sceneObject["geometries"][0].dump(),
            R"({"fileName":"models/truss.3ds","matrix":"{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}",)"
            R"("instanceKey":"S/geometry3d/0"})");
}

// A failed import still answers normally, with success false, a reason and each list present, so a
// caller can read the same keys in both outcomes.
TEST(ImportMvr, AnswersFailuresInsideTheResult) {
  TempFolder dir;
  // This description can be read and leads to a warning about the focus point, yet it gives no
  // object. The last case uses it to show that warnings travel along with the error.
  const std::string points = "<Scene><FocusPoint name=\"p\"/></Scene>";
  // Each row stops the import at a later point than a plain missing file would. Reading /dev/zero
  // never reaches an end, so the import has to refuse it after a bounded amount or the test would
  // hang. In "not UTF-8" the byte E9 is followed by '<', which cannot continue a UTF-8 sequence.
  const struct {
    const char* name;
    std::string path;
    std::string error;
    std::vector<std::string> warnings;
  } cases[] = {
      {"no file", dir.file("absent.mvr"), "Cannot read file: No such file or directory", {}},
      {"a folder", dir.path().string(), "Cannot read file: Is a directory", {}},
      {"not an archive", dir.write("text.mvr", std::string(1 << 20, 't')), "file is not a valid MVR archive", {}},
      {"a device without end", "/dev/zero", "file is not a valid MVR archive", {}},
      {"no scene description", writeArchive(dir, "empty.mvr", {{"scene.xml", "<x/>"}, {"Spot.gdtf", "s"}}),
       "file is not a valid MVR archive: GeneralSceneDescription.xml not found", {}},
      {"not UTF-8", writeArchive(dir, "latin.mvr", {{"GeneralSceneDescription.xml", "<a>\xE9</a>"}}),
       "Cannot read XML: stream did not contain valid UTF-8", {}},
      {"nothing reconstructed",
       writeArchive(dir, "points.mvr", {{"GeneralSceneDescription.xml", points}, {"Spot.gdtf", gdtf("spot")}}),
       "no scene objects could be reconstructed", {"MVRFocusPoint 'p' has no UUID \u2014 generated one"}},
  };
  // Taken after the table is built, because building it writes the archives into this same folder.
  // A list taken earlier would lack them and the comparison below would fail for each case.
  const std::vector<std::string> sources = filesIn(dir.path());
  for (const auto& c : cases) {
    // The output folders lie inside the listed folder and do not exist yet, so even an empty one
    // left behind would show in the comparison.
    const Json result = importMvr(c.path, {dir.file("data/gdtf"), dir.file("data/copies"), dir.file("data/3d")});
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
    // Nothing is copied before the archive is known to be readable, and nothing stays after a failure.
    EXPECT_EQ(filesIn(dir.path()), sources) << c.name;
  }
}

// The smallest scene here that imports with success: an empty layer already counts as an object.
const std::string kLayerOnly = scene("");

// The kept copy of an archive never replaces a file, least of all the archive itself.
TEST(ImportMvr, KeepsTheArchiveUnderAFreeName) {
  // All steps share one kept folder, and one of the archives is imported from inside it.
  TempFolder dir;
  const std::string kept = dir.file("shows/MVR");
  const std::string exported = writeArchive(dir, "shows/MVR/Rig.mvr", {{"GeneralSceneDescription.xml", kLayerOnly}});
  // Read before the first import, so that a copy of the file onto itself, which could truncate it,
  // would show at the end.
  const std::string exportedBytes = readAll(exported);
  const std::string other = writeArchive(dir, "elsewhere/rig2.mvr", {{"GeneralSceneDescription.xml", scene("<Truss uuid=\"T\"/>")}});
  // A file with the name of the second archive but other contents. It forces that archive's copy
  // to the next free name, rig2-2.mvr.
  dir.write("shows/MVR/rig2.mvr", "someone else's rig2.mvr");
  // The byte E9 alone is not valid UTF-8, although the file system accepts it in a name. The
  // copy's name has U+FFFD in its place, which is EF BF BD in UTF-8.
  const std::string latin = writeArchive(dir, "elsewhere/caf\xE9.mvr", {{"GeneralSceneDescription.xml", kLayerOnly}});
  // The steps run in this order, and each list is the folder after that step. Importing the same
  // archive again adds nothing, since rig2-2.mvr already holds its bytes; there is no rig2-3.mvr.
  const struct {
    const char* step;
    std::string source;
    std::vector<std::string> keptFiles;
  } steps[] = {
      {"from the kept folder", exported, {"Rig.mvr", "rig2.mvr"}},
      {"a name taken by other bytes", other, {"Rig.mvr", "rig2-2.mvr", "rig2.mvr"}},
      {"the same archive again", other, {"Rig.mvr", "rig2-2.mvr", "rig2.mvr"}},
      {"a name not in UTF-8", latin, {"Rig.mvr", "caf\xEF\xBF\xBD.mvr", "rig2-2.mvr", "rig2.mvr"}},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(importMvr(step.source, {std::nullopt, kept, std::nullopt})["success"], true) << step.step;
    EXPECT_EQ(filesIn(kept), step.keptFiles) << step.step;
  }
  EXPECT_EQ(readAll(exported), exportedBytes);
  EXPECT_EQ(readAll(kept + "/rig2.mvr"), "someone else's rig2.mvr");
  EXPECT_EQ(readAll(kept + "/rig2-2.mvr"), readAll(other));
  EXPECT_EQ(readAll(kept + "/caf\xEF\xBF\xBD.mvr"), readAll(latin));
}

// What an earlier version left cut off by a failed write (the start of the bytes it
// was writing) is completed by importing the same archive again, unless an index names it.
TEST(ImportMvr, ReplacesACutOffFileThatNoIndexNames) {
  // A little over 3000 bytes, so the 1000 bytes used below are a real beginning of the file and
  // not the whole of it.
  const std::string spot = gdtf(std::string(3000, 's'));
  const std::string truss = "truss model bytes";
  // A file already there is overwritten when it is a beginning of the new bytes and no index names
  // it. An empty file counts as a beginning too. Otherwise it stays and the new file takes the
  // next name: "other" is no beginning of the archive's fixture type, so that one becomes
  // Spot-2.gdtf. The first index names its file under /data, not under the temporary folder, and
  // still protects it.
  const struct {
    const char* name;
    std::string existing;  // the file there before, at "fixture library/gdtf-files/Spot.gdtf" or "3d files/truss.3ds"
    std::string index;     // "fixture library/user-library-index.json" or "scene library/scene-library-index.json"
    std::string spec;
    std::string model;
  } cases[] = {
      {"fixture library/gdtf-files/Spot.gdtf", spot.substr(0, 1000), "", "Spot.gdtf", "truss.3ds"},
      {"fixture library/gdtf-files/Spot.gdtf", "", "", "Spot.gdtf", "truss.3ds"},
      {"fixture library/gdtf-files/Spot.gdtf", spot.substr(0, 1000),
       R"({"fixtures":[{"filePath":"/data/fixture library/gdtf-files/Spot.gdtf"}]})", "Spot-2.gdtf", "truss.3ds"},
      {"fixture library/gdtf-files/Spot.gdtf", "other", "", "Spot-2.gdtf", "truss.3ds"},
      {"3d files/truss.3ds", "", "", "Spot.gdtf", "truss.3ds"},
      {"3d files/truss.3ds", truss.substr(0, 5), R"({"trussTemplates":[{"geometry":{"relativePath":"truss.3ds"}}]})",
       "Spot.gdtf", "truss-2.3ds"},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    const std::string archive = writeArchive(
        dir, "show.mvr",
        {{"GeneralSceneDescription.xml",
          scene(R"(<Fixture uuid="F"><GDTFSpec>Spot.gdtf</GDTFSpec></Fixture>
                   <Truss uuid="T"><Geometries><Geometry3D fileName="truss.3ds"/></Geometries></Truss>)")},
         {"Spot.gdtf", spot}, {"truss.3ds", truss}});
    // The path is relative to "data", where the output folders and the indexes lie together as in
    // a real library.
    dir.write("data/" + std::string(c.name), c.existing);
    // Tells which of the two indexes the case writes. It hides the function gdtf for the rest of
    // the loop body.
    const bool gdtf = std::string(c.name).find("gdtf") != std::string::npos;
    // Without index text no index file exists at all, and the import must take that as nothing
    // being named.
    if (!c.index.empty())
      dir.write(gdtf ? "data/fixture library/user-library-index.json" : "data/scene library/scene-library-index.json",
                c.index);
    // The import is given only the two output folders, so it has to find the indexes from them:
    // one lies in the parent of gdtf-files, the other in a folder beside "3d files". The folder
    // names here must therefore stay as they are.
    const Json result =
        importMvr(archive, {dir.file("data/fixture library/gdtf-files"), std::nullopt, dir.file("data/3d files")});
    const std::string label = std::string(c.name) + " holding \"" + c.existing.substr(0, 8) + "\"";
    EXPECT_EQ(result["objects"][0]["gdtfSpec"], c.spec) << label;
    EXPECT_EQ(result["objects"][1]["geometryFile"], c.model) << label;
    EXPECT_EQ(readAll(dir.file("data/fixture library/gdtf-files/" + c.spec)), spot) << label;
    EXPECT_EQ(readAll(dir.file("data/3d files/" + c.model)), truss) << label;
    // When either file had to take another name, the one that was there before must keep its bytes
    // exactly.
    if (c.spec != "Spot.gdtf" || c.model != "truss.3ds") {
      EXPECT_EQ(readAll(dir.file("data/" + std::string(c.name))), c.existing) << label;
    }
  }
}

// The library stays as it was when a file cannot be written: a real full disk, a small tmpfs.
TEST(ImportMvr, AFailedWriteRemovesEverythingTheImportWrote) {
  TempFolder dir;
  // The order and sizes make the failure come late. A.gdtf needs about 8 KiB and fits, while
  // B.gdtf needs about 200 KiB and cannot fit into 64 KiB, so there is a finished file to take
  // back when the write fails.
  const std::string archive = writeArchive(
      dir, "show.mvr",
      {{"GeneralSceneDescription.xml",
        scene(R"(<Truss uuid="T"><Geometries><Geometry3D fileName="truss.3ds"/></Geometries></Truss>)")},
       {"A.gdtf", gdtf(std::string(8 << 10, 'a'))}, {"B.gdtf", gdtf(std::string(200 << 10, 'b'))}, {"truss.3ds", "t"}});
  const fs::path library = dir.path() / "library";
  // The folder has to exist before a file system can be mounted on it.
  fs::create_directories(library);
  const auto outcome = kalverin::testing::inSmallFileSystem(library, 64 << 10, [&] {
    // A file of 4 KiB that the import did not write. It must survive the clean-up with its full
    // size.
    kalverin::testing::writeAll(library / "gdtf-files" / "Old.gdtf", std::string(4 << 10, 'o'));
    const Json result = importMvr(archive, {(library / "gdtf-files").string(), dir.file("shows/MVR"),
                                            (library / "3d files").string()});
    // The library is listed and read inside the callback, while the small file system is in use.
    // The findings leave as one text, because the outcome holds either a string or the refusal to
    // mount.
    return Json({{"error", result.value("error", "")}, {"library", filesIn(library)},
                 {"old", readAll(library / "gdtf-files" / "Old.gdtf").size()}})
        .dump();
  });
  // A machine that does not allow the mount fails the test with the reason, so the case cannot
  // pass without having run.
  if (const auto* refused = std::get_if<kalverin::testing::MountRefused>(&outcome))
    FAIL() << "no small file system could be mounted: " << refused->reason;
  // Neither A.gdtf nor the "3d files" folder is left; gdtf-files stays because the old file lies
  // in it.
  EXPECT_EQ(std::get<std::string>(outcome),
            Json({{"error", "Cannot import: B.gdtf could not be written: No space left on device"},
                  {"library", {"gdtf-files", "gdtf-files/Old.gdtf"}},
                  {"old", 4 << 10}})
                .dump());
  // This folder lies outside the small file system, where space is not short, so the kept copy is
  // absent because the import failed and not because the disk was full.
  EXPECT_FALSE(fs::exists(dir.path() / "shows"));
}

// Members are written under the last part of their names, with both slash and backslash taken as
// separators: "a\..\..\back.3ds" becomes back.3ds. Names whose last part is "." or ".." give no
// file.
TEST(ImportMvr, WritesOnlyPlainFileNamesInsideItsFolders) {
  TempFolder dir;
  fs::create_directories(dir.path() / "3d");
  fs::create_directories(dir.path() / "gdtf");
  const std::string outside = dir.write("outside.3ds", "keep me");
  // The link has the name of a model to be unpacked. Opening it for writing would go through to
  // outside.3ds, so the name must count as taken.
  fs::create_symlink(outside, dir.path() / "3d" / "link.3ds");
  // A folder can hold a name too: the fixture type of this name has to move on to folder-2.gdtf.
  fs::create_directory(dir.path() / "gdtf" / "folder.gdtf");
  const std::string models = R"(<Geometry3D fileName="../../escape.3ds"/><Geometry3D fileName="a\..\..\back.3ds"/>
      <Geometry3D fileName="models/.."/><Geometry3D fileName="link.3ds"/><Geometry3D fileName="."/>)";
  const std::string path = writeArchive(
      dir, "slip.mvr",
      {{"GeneralSceneDescription.xml", scene("<SceneObject uuid=\"S\"><Geometries>" + models + "</Geometries></SceneObject>")},
       {"../../evil.gdtf", gdtf("e")}, {"..\\..\\win.gdtf", gdtf("w")}, {"dir/...gdtf/..", gdtf("d")},
       {"folder.gdtf", gdtf("f")},
       {"../../escape.3ds", "x"}, {"a\\..\\..\\back.3ds", "b"}, {"models/..", "m"}, {"link.3ds", "l"}, {".", "."}});
  const Json result = importMvr(path, {dir.file("gdtf"), std::nullopt, dir.file("3d")});
  EXPECT_EQ(result["success"], true);
  // The listing covers the whole temporary folder, so a file put beside the two output folders
  // would show here. Six files are new: back, escape and link-2 among the models, and evil,
  // folder-2 and win among the fixture types.
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"3d", "3d/back.3ds", "3d/escape.3ds", "3d/link-2.3ds",
                                                           "3d/link.3ds",
                                                           "gdtf", "gdtf/evil.gdtf", "gdtf/folder-2.gdtf",
                                                           "gdtf/folder.gdtf",
                                                           "gdtf/win.gdtf", "outside.3ds", "slip.mvr"}));
  EXPECT_EQ(readAll(outside), "keep me");
  EXPECT_TRUE(fs::is_directory(dir.path() / "gdtf" / "folder.gdtf"));
}

TEST(ImportMvr, KeepsModelsOfOtherShowsApart) {
  TempFolder dir;
  const std::string folder = dir.file("3d");
  // The shows differ in the bytes of one model and are alike in everything else, its name
  // included.
  const auto showWith = [&](const std::string& name, const std::string& bytes) {
    return writeArchive(dir, name,
                        {{"GeneralSceneDescription.xml",
                          scene(R"(<Truss uuid="T"><Geometries><Geometry3D fileName="models/truss.3ds"/>
                              </Geometries></Truss>)")},
                         {"models/truss.3ds", bytes}});
  };
  // The steps build on one another. While the file can have its own name, the answer keeps the
  // scene's text, "models/truss.3ds"; once it had to be renamed, the answer gives the new name
  // without a folder, "truss-2.3ds". The last step has to find its bytes under truss-2.3ds
  // although truss.3ds is tried first and holds other ones.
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
  // Later shows must not have touched the files of the first.
  EXPECT_EQ(readAll(folder + "/truss.3ds"), "first truss");
  EXPECT_EQ(readAll(folder + "/truss-3.3ds"), "third truss");
}

// A file of the folder is found among its size by its bytes: a member of that size but other
// bytes that comes first takes the next name, and the one of equal bytes after it the file.
TEST(ImportMvr, FindsAFileOfEqualBytesAfterAMemberOfItsSizeButOtherBytes) {
  TempFolder dir;
  // The folder starts with the bytes of the second member, b/x.gdtf. The texts in this test are
  // four letters long, so the files agree in size and comparing sizes cannot tell them apart.
  dir.write("gdtf/x.gdtf", gdtf("AAAA"));
  const std::string archive = writeArchive(
      dir, "two.mvr", {{"GeneralSceneDescription.xml", scene("<Fixture uuid=\"F\"><GDTFSpec>x</GDTFSpec></Fixture>")},
                       {"a/x.gdtf", gdtf("BBBB")},
                       {"b/x.gdtf", gdtf("AAAA")}});
  // In the first round BBBB becomes x-2.gdtf and AAAA is matched to the x.gdtf already there. In
  // the second round both are found, so no x-3.gdtf may appear.
  for (const char* round : {"first", "again"}) {
    const Json result = importMvr(archive, {dir.file("gdtf"), std::nullopt, std::nullopt});
    EXPECT_EQ(result["success"], true) << round;
    EXPECT_EQ(filesIn(dir.file("gdtf")), (std::vector<std::string>{"x-2.gdtf", "x.gdtf"})) << round;
    EXPECT_EQ(readAll(dir.file("gdtf/x.gdtf")), gdtf("AAAA")) << round;
    EXPECT_EQ(readAll(dir.file("gdtf/x-2.gdtf")), gdtf("BBBB")) << round;
  }
}

// Many members of one name get the next free names in turn; importing them again finds each
// among the files of equal bytes. Names too long for a file are cut, and said so.
TEST(ImportMvr, NamesMembersOfOneNameInTurnAndCutsNamesTooLong) {
  TempFolder dir;
  std::vector<Entry> entries;
  std::vector<std::string> expected;
  for (int i = 0; i < 1000; ++i) {
    entries.push_back({"d" + std::to_string(i) + "/x.gdtf", gdtf("fixture type " + std::to_string(i))});
    // The first member gets the plain name and the counting starts at 2: i = 1 gives x-2.gdtf and
    // i = 999 gives x-1000.gdtf.
    expected.push_back(i == 0 ? "x.gdtf" : "x-" + std::to_string(i + 1) + ".gdtf");
  }
  // The file name is 305 bytes long, 300 letters and 5 for ".gdtf", which is over the 255 bytes
  // that common file systems allow.
  const std::string longType = "types/" + std::string(300, 't') + ".gdtf";
  // With its folder and extension this name has 65011 bytes, still within the 65535 that the ZIP
  // format's 16-bit length field can state.
  const std::string longModel = "models/" + std::string(65000, 'm') + ".3ds";
  entries.push_back({longType, gdtf("long type")});
  entries.push_back({longModel, "long model"});
  entries.insert(entries.begin(),
                 {"GeneralSceneDescription.xml",
                  scene("<Fixture uuid=\"F\"><GDTFSpec>" + std::string(300, 't') +
                        "</GDTFSpec></Fixture><SceneObject uuid=\"S\"><Geometries><Geometry3D fileName=\"" + longModel +
                        "\"/></Geometries></SceneObject>")});
  const std::string archive = writeArchive(dir, "many.mvr", entries);
  // The cut shortens the stem and keeps the extension, to exactly 255 bytes: 250 + 5 here and 251
  // + 4 for the model.
  const std::string cutType = std::string(250, 't') + ".gdtf";
  const std::string cutModel = std::string(251, 'm') + ".3ds";
  expected.push_back(cutType);
  // Puts the names in the order filesIn gives, where "x-10.gdtf" comes before "x-2.gdtf".
  std::sort(expected.begin(), expected.end());
  for (const char* round : {"first", "again"}) {
    const Json result = importMvr(archive, {dir.file("gdtf"), std::nullopt, dir.file("3d")});
    EXPECT_EQ(filesIn(dir.file("gdtf")), expected) << round;
    EXPECT_EQ(filesIn(dir.file("3d")), std::vector<std::string>{cutModel}) << round;
    // The scene asks for the full name of 300 letters without an extension. It has to be matched
    // to the member first and then answered with the name the file got.
    EXPECT_EQ(result["objects"][0]["gdtfSpec"], cutType) << round;
    EXPECT_EQ(result["objects"][1]["geometryFile"], cutModel) << round;
    // Names in warnings are shortened to 60 characters and an ellipsis, folder included: "types/"
    // leaves 54 letters and "models/" 53. The warnings come in both rounds, also when the files
    // are already there.
    EXPECT_EQ(result["warnings"],
              Json({"Archive member \"types/" + std::string(54, 't') + "\u2026\" was unpacked as \"" +
                        std::string(60, 't') + "\u2026\": its name is longer than 255 bytes",
                    "Archive member \"models/" + std::string(53, 'm') + "\u2026\" was unpacked as \"" +
                        std::string(60, 'm') + "\u2026\": its name is longer than 255 bytes"}))
        << round;
  }
  // The member numbered 999 is the thousandth, so its text has to be in x-1000.gdtf.
  EXPECT_EQ(readAll(dir.file("gdtf/x-1000.gdtf")), gdtf("fixture type 999"));
  EXPECT_EQ(readAll(dir.file("3d/" + cutModel)), "long model");
}

TEST(ImportMvr, CapsWhatItDecompresses) {
  TempFolder dir;
  const std::string big(4096, 'z');
  const std::string xml = scene(R"(<Truss uuid="T"><Geometries><Geometry3D fileName="big.3ds"/>
      <Geometry3D fileName="small.3ds"/></Geometries></Truss>)");
  const std::string path = writeArchive(dir, "big.mvr", {{"GeneralSceneDescription.xml", xml},
                                                         {"big.gdtf", gdtf(big)}, {"small.gdtf", gdtf("s")},
                                                         {"big.3ds", big}, {"small.3ds", "s"}});
  // Takes the progress arguments of the direct call and drops them, as these tests look at the
  // result alone.
  const auto quiet = [](const char*, std::optional<std::uint32_t>, std::optional<std::uint32_t>) {};
  const mvr::ImportFolders folders{dir.file("gdtf"), std::nullopt, dir.file("3d")};
  // The first limit is for the scene description and the second for each other member. The
  // description is exactly as large as its limit and passes, while the two members of at least
  // 4096 bytes exceed 1000. They are left out with a warning each, and the import still succeeds.
  const auto result = mvr::importMvr(path, folders, quiet, {xml.size(), 1000});
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.warnings, (std::vector<std::string>{
                                 "Archive member \"big.gdtf\" was not unpacked: member is larger than the limit of 1000 bytes",
                                 "Archive member \"big.3ds\" was not unpacked: member is larger than the limit of 1000 bytes"}));
  EXPECT_EQ(filesIn(dir.file("gdtf")), (std::vector<std::string>{"small.gdtf"}));
  EXPECT_EQ(filesIn(dir.file("3d")), (std::vector<std::string>{"small.3ds"}));

  // One byte less for the description and the import fails as a whole, since without it there is
  // no scene.
  const auto refused = mvr::importMvr(path, folders, quiet, {xml.size() - 1, 1000});
  EXPECT_FALSE(refused.success);
  // rfind from position 0 gives 0 just when the text starts with the prefix. What follows the
  // prefix is left open and printed on failure.
  EXPECT_EQ(refused.error.value_or("").rfind("Cannot read XML: ", 0), 0u) << refused.error.value_or("");
}

TEST(ImportMvr, ReadsFilesWrittenByOtherPrograms) {
  // What each sample is known to hold. Files are counted as unpacked and not per object: 72
  // fixtures in the second show share 2 fixture types.
  const struct {
    const char* file;
    int fixtures;
    int layers;
    std::size_t gdtfFiles;
    std::size_t modelFiles;
  } cases[] = {
      {"7-fixtures-sample.mvr", 7, 5, 1, 0},
      {"scene_objects.mvr", 72, 7, 2, 103},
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
    // Each fixture must come back with a fixture type; other objects may lack one and are passed
    // over.
    for (const auto& object : result["objects"]) {
      if (object["type"] != "MVRFixture") continue;
      EXPECT_TRUE(object.contains("gdtfSpec")) << c.file << " " << object["name"];
    }
  }
}

// The answers for shows of other programs, byte for byte as the program wrote them when they
// were kept: importing faster changes none of them.
TEST(ImportMvr, AnswersRealShowsByteForByte) {
  // Runs the command itself instead of going through importMvr, because that returns parsed JSON
  // and this test needs the answer's text.
  static const CommandFamily family = mvrImportCommands();
  for (const std::string name : {"7-fixtures-sample", "scene_objects"}) {
    TempFolder dir;
    const Json args{{"filePath", std::string(KALVERIN_TESTDATA_DIR) + "/mvr/" + name + ".mvr"},
                    {"gdtfOutputDir", dir.file("gdtf")},
                    {"mvrOutputDir", dir.file("shows")},
                    {"modelsOutputDir", dir.file("3d")},
                    {"onProgress", {{"__channel", 1}}}};
    DispatcherServices services;
    // The command gets a working channel, but its messages are dropped: the stored answers cover
    // the result alone.
    services.openChannel = [](std::uint64_t) { return std::make_shared<RecordingChannel>(); };
    const Answer answer = testing::runSpec(family.at(0), args, services);
    // Comparing text also catches a changed key order, spacing or number format, which a
    // comparison of parsed values could let through.
    EXPECT_EQ(answer.text(), readAll(std::string(KALVERIN_NATIVE_TEST_DIR) + "/golden/" + name + ".answer.json"))
        << name;
  }
}

// Kept elements as the import answers them: none of these name a member.
Json keptJson(const std::vector<mvr::KeptXml>& kept) {
  Json list = Json::array();
  for (const auto& element : kept) list.push_back({{"name", element.name}, {"xml", element.xml}, {"members", Json::array()}});
  return list;
}

// Every field the writer writes for a record, as the import reads it back.
void expectReadBack(const mvr::MvrData& record, const std::optional<std::string>& parent,
                    const std::map<std::string, Json>& imported) {
  // Records are looked up by UUID, so the order of the imported objects is not checked here. A
  // missing record ends this call and skips its children, but the caller goes on with the next
  // record.
  const auto found = imported.find(record.uuid);
  ASSERT_NE(found, imported.end()) << record.name;
  // A const object cannot add a missing key, so reading with [] needs the key to be there. Keys
  // that may be absent are read with value() or tested with contains().
  const Json& o = found->second;
  const std::string& name = record.name;
  // A layer inside another comes back as a group named like it.
  EXPECT_EQ(o["type"], parent && record.type == "MVRLayer" ? "MVRGroupObject" : record.type) << name;
  EXPECT_EQ(o["name"], name);
  EXPECT_EQ(o["parentId"], parent ? Json(*parent) : Json(nullptr)) << name;
  EXPECT_EQ(o["matrix"], record.matrix) << name;
  // For texts, an empty value counts as none: both a missing and an empty field must come back
  // without the key.
  const auto text = [&](const char* key, const std::optional<std::string>& value) {
    if (value && !value->empty()) EXPECT_EQ(o.value(key, Json()), *value) << name << " " << key;
    else EXPECT_FALSE(o.contains(key)) << name << " " << key;
  };
  // Unlike with texts, each value that is set must come back here, including false and 0; only an
  // unset one leaves the key out.
  const auto optional = [&](const char* key, const auto& value) {
    if (value) EXPECT_EQ(o.value(key, Json()), Json(*value)) << name << " " << key;
    else EXPECT_FALSE(o.contains(key)) << name << " " << key;
  };
  text("classing", record.classing);
  text("gdtfSpec", record.gdtfSpec);
  text("gdtfMode", record.gdtfMode);
  text("fixtureId", record.fixtureId);
  text("focusUuid", record.focusUuid);
  text("positionUuid", record.positionUuid);
  text("function", record.function);
  text("multipatch", record.multipatch);
  text("childPosition", record.childPosition);
  // The layers at the top stay layers, and their colours come back with them.
  text("layerColor", record.type == "MVRLayer" && !parent ? record.layerColor : std::nullopt);
  // This key is present on each object, with 0 where the record has no number.
  EXPECT_EQ(o["fixtureIdNumeric"], record.fixtureIdNumeric.value_or(0)) << name;
  const bool fixture = record.type == "MVRFixture";
  // A fixture without a unit number comes back with 0, whereas other objects come back without the
  // key.
  optional("unitNumber", fixture ? std::optional<std::int64_t>(record.unitNumber.value_or(0)) : record.unitNumber);
  optional("customId", record.customId);
  optional("customIdType", record.customIdType);
  optional("castShadow", record.castShadow);
  optional("dmxInvertPan", record.dmxInvertPan);
  optional("dmxInvertTilt", record.dmxInvertTilt);
  optional("chainLength", record.chainLength);
  // Small y and capital Y are two different values of the colour and must not be mixed up.
  if (record.color) EXPECT_EQ(o["color"], Json({{"x", record.color->x}, {"y", record.color->y}, {"Y", record.color->Y}}));
  else EXPECT_FALSE(o.contains("color")) << name;
  // An address without a break comes back with break 0, so the expectation fills that in.
  Json addresses = Json::array();
  for (const auto& a : record.addresses)
    addresses.push_back({{"universe", a.universe}, {"address", a.address}, {"breakId", a.breakId.value_or(0)}});
  EXPECT_EQ(o["addresses"], addresses) << name;
  // A source without a type comes back as "File".
  Json sources = Json::array();
  for (const auto& source : record.sources)
    sources.push_back(
        {{"value", source.value}, {"linkedGeometry", source.linkedGeometry}, {"type", source.type.value_or("File")}});
  EXPECT_EQ(o.value("sources", Json::array()), sources) << name;
  // A missing list and an empty one are taken as the same.
  EXPECT_EQ(o.value("kept", Json::array()), keptJson(record.kept)) << name;
  // The answer holds the record as text. Both sides are parsed so that spacing does not count; a
  // missing key gives an empty text, which does not parse and so fails the test.
  if (record.drawnRecord) EXPECT_EQ(Json::parse(o.value("drawnRecord", "")), Json::parse(*record.drawnRecord)) << name;
  else EXPECT_FALSE(o.contains("drawnRecord")) << name;
  // The loop below uses one index for both lists, so it may not run when their lengths differ.
  ASSERT_EQ(o["geometries"].size(), record.geometries.size()) << name;
  for (std::size_t i = 0; i < record.geometries.size(); ++i) {
    EXPECT_EQ(o["geometries"][i]["fileName"], record.geometries[i].fileName) << name;
    // A geometry that was exported without a matrix comes back with the identity written out.
    EXPECT_EQ(o["geometries"][i]["matrix"], record.geometries[i].matrix.value_or(mvr::kIdentityMatrixText)) << name;
  }
  // Goes down to any depth, handing on this record's UUID as the parent that the children must
  // name.
  for (const auto& child : record.children) expectReadBack(child, record.uuid, imported);
}

TEST(ImportMvr, GivesBackEveryFieldThatWasExported) {
  TempFolder dir;
  const std::string show = readAll(std::string(KALVERIN_NATIVE_TEST_DIR) + "/golden/round_trip_show.json");
  const std::string output = dir.file("round.mvr");
  const Json exportArgs{{"showJson", show}, {"outputPath", output}, {"filesToEmbed", Json::array()}};
  // The export has to succeed with no fixture type missing before its output is worth importing;
  // comparing the whole answer shows that at once.
  EXPECT_EQ(testing::runSpec(mvrExportCommands().at(0), exportArgs, {}).json().dump(),
            Json({{"success", true}, {"filePath", output}, {"missingGdtf", Json::array()}, {"error", nullptr}}).dump());
  // The scene description is expected to be the first member of the exported archive.
  kalverin::testing::expectValidScene(kalverin::testing::readArchive(output).at(0).bytes);

  const Json result = importMvr(output, {});
  ASSERT_EQ(result["success"], true);
  std::map<std::string, Json> imported;
  // The import answers one flat list, while the show is a tree, so the objects are indexed by id
  // for the walk below.
  for (const auto& object : result["objects"]) imported[object["id"]] = object;
  const auto records = std::get<mvr::ShowData>(mvr::readShowData(show));
  for (const auto& layer : records.objects) expectReadBack(layer, std::nullopt, imported);
  // Classes come back among the objects; positions have a list of their own, which is compared
  // whole and therefore in order.
  for (const auto& entry : records.classes) {
    // Checked with count first, because [] on the map would insert an empty entry for a missing
    // class.
    ASSERT_TRUE(imported.count(entry.uuid)) << entry.name;
    EXPECT_EQ(imported[entry.uuid]["type"], "MVRClass");
    EXPECT_EQ(imported[entry.uuid]["name"], entry.name);
  }
  Json positions = Json::array();
  for (const auto& entry : records.positions) positions.push_back({{"uuid", entry.uuid}, {"name", entry.name}});
  EXPECT_EQ(result["positions"], positions);
  EXPECT_EQ(result["kept"], keptJson(records.kept));
}

TEST(ImportMvr, UnpacksTheMembersKeptElementsNameAndSaysWhereEachLies) {
  TempFolder dir;
  const std::string models = dir.file("3d");
  // The two fixtures and the projector cover three cases: a member that is there, one that is
  // missing, and a source of type NDI whose text is not a file name. The image's bytes are the
  // parameter, so two shows can disagree about them.
  const auto showWith = [&](const std::string& name, const std::string& image) {
    return writeArchive(dir, name,
                        {{"GeneralSceneDescription.xml",
                          scene(R"(<Fixture uuid="F"><Gobo rotation="5">gobos/star.png</Gobo></Fixture>
                              <Fixture uuid="G"><Gobo>missing.png</Gobo></Fixture>
                              <Projector uuid="P"><Projections><Projection>
                                <Source linkedGeometry="" type="File">clip.mp4</Source>
                                <Source linkedGeometry="" type="NDI">stream</Source></Projection></Projections></Projector>)")},
                         {"gobos/star.png", image},
                         {"clip.mp4", "clip"}});
  };
  // Reads the members of an object's first kept element, which is all these objects have.
  const auto members = [](const Json& object) { return object["kept"][0]["members"]; };
  const Json first = importMvr(showWith("first.mvr", "star"), {std::nullopt, std::nullopt, models});
  ASSERT_EQ(first["success"], true) << first.dump();
  EXPECT_EQ(members(first["objects"][0]), Json::parse(R"([{"name":"gobos/star.png","file":"star.png"}])"));
  // A member that the archive lacks is still listed by name, but without a file.
  EXPECT_EQ(members(first["objects"][1]), Json::parse(R"([{"name":"missing.png"}])"));
  // Of the projector's two sources, the one of type File is listed; "stream" is not.
  EXPECT_EQ(members(first["objects"][2]), Json::parse(R"([{"name":"clip.mp4","file":"clip.mp4"}])"));
  // Kept elements are also counted by name over the whole scene: fixtures F and G have one Gobo
  // each, which makes 2.
  EXPECT_EQ(first["notUsed"], Json::parse(R"([{"name":"Gobo","count":2},{"name":"Projections","count":1}])"));
  EXPECT_EQ(filesIn(models), (std::vector<std::string>{"clip.mp4", "star.png"}));

  // Another show's image of the same name lands beside it.
  const Json second = importMvr(showWith("second.mvr", "other star"), {std::nullopt, std::nullopt, models});
  EXPECT_EQ(members(second["objects"][0]), Json::parse(R"([{"name":"gobos/star.png","file":"star-2.png"}])"));
  EXPECT_EQ(readAll(models + "/star-2.png"), "other star");

  // Without a models folder nothing is unpacked and no member has a file.
  const Json bare = importMvr(showWith("third.mvr", "star"), {});
  EXPECT_EQ(members(bare["objects"][0]), Json::parse(R"([{"name":"gobos/star.png"}])"));
}

TEST(ImportMvr, KeepsFixtureTypesOfOtherShowsApart) {
  TempFolder dir;
  const std::string folder = dir.file("gdtf");
  // Fixture B writes the type of fixture A in small letters and without the extension, and must
  // still be matched to the same member. The wash is the same in each show, so its file never
  // needs a second name.
  const auto showWith = [&](const std::string& name, const std::string& bytes) {
    return writeArchive(dir, name,
                        {{"GeneralSceneDescription.xml",
                          scene(R"(<Fixture uuid="A"><GDTFSpec>Maker@Spot.gdtf</GDTFSpec></Fixture>
                              <Fixture uuid="B"><GDTFSpec>maker@spot</GDTFSpec></Fixture>
                              <Fixture uuid="C"><GDTFSpec>Maker@Wash.gdtf</GDTFSpec></Fixture>)")},
                         {"types/Maker@Spot.gdtf", gdtf(bytes)},
                         {"Maker@Wash.gdtf", gdtf("wash")}});
  };
  // The steps share one folder. The same bytes again reuse the file, and the second show's other
  // bytes go to Maker@Spot-2.gdtf.
  const struct {
    const char* show;
    std::string bytes;
    std::string spec;
    std::vector<std::string> files;
  } steps[] = {
      {"first.mvr", "first spot", "Maker@Spot.gdtf", {"Maker@Spot.gdtf", "Maker@Wash.gdtf"}},
      {"again.mvr", "first spot", "Maker@Spot.gdtf", {"Maker@Spot.gdtf", "Maker@Wash.gdtf"}},
      {"second.mvr", "second spot", "Maker@Spot-2.gdtf", {"Maker@Spot-2.gdtf", "Maker@Spot.gdtf", "Maker@Wash.gdtf"}},
  };
  for (const auto& step : steps) {
    const Json result = importMvr(showWith(step.show, step.bytes), {folder, std::nullopt, std::nullopt});
    EXPECT_EQ(result["objects"][0]["gdtfSpec"], step.spec) << step.show;
    // While the file has the member's own name, the spelling in the scene is left alone. Once the
    // file was renamed, both spellings must be replaced by the new name, or fixture B would point
    // at the first show's file.
    EXPECT_EQ(result["objects"][1]["gdtfSpec"], step.spec == "Maker@Spot.gdtf" ? "maker@spot" : step.spec)
        << step.show;
    EXPECT_EQ(result["objects"][2]["gdtfSpec"], "Maker@Wash.gdtf") << step.show;
    EXPECT_EQ(filesIn(folder), step.files) << step.show;
  }
  EXPECT_EQ(readAll(folder + "/Maker@Spot.gdtf"), gdtf("first spot"));
  EXPECT_EQ(readAll(folder + "/Maker@Spot-2.gdtf"), gdtf("second spot"));
}

// Only ZIP archives holding description.xml go into the fixture library; what else is named
// *.gdtf is passed over unread beyond its first bytes, and named in the warnings.
TEST(ImportMvr, PutsOnlyFixtureTypeFilesIntoTheLibrary) {
  TempFolder dir;
  const std::string blade = "Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf";
  const std::string realType = readAll(std::string(KALVERIN_TESTDATA_DIR) + "/gdtf/" + blade);
  // 250 MiB of zeros compress to very little, so unpacking such a member in full just to reject it
  // would be costly.
  const std::string zeros(250u << 20, '\0');
  const std::string notGdtf = kalverin::test::zipArchive({kalverin::test::entry("readme.txt", "a zip, not a type")});
  // Bytes that do not compress make the archive as large as the one that was reported (6.3 MB),
  // so that it may decode to the two zero-filled members of 250 MiB.
  std::string noise(6u << 20, '\0');
  // A fixed start gives the same bytes on each run.
  std::uint32_t state = 1;
  // The unsigned arithmetic wraps at 32 bits by definition, and the shift takes the top byte. The
  // first state is 1664525 + 1013904223 = 1015568748, which gives the byte 60.
  for (auto& byte : noise) byte = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
  // The members fail in different ways. "text.gdtf" starts with the letters PK as a ZIP does, and
  // "cut.gdtf" is the start of a real archive without the directory at its end, so neither can be
  // told by its first two bytes. "other.gdtf" is a whole ZIP archive that lacks description.xml.
  const std::string archive = dir.write(
      "odd.mvr",
      kalverin::test::zipArchive({kalverin::test::entry("GeneralSceneDescription.xml", kLayerOnly),
                                  kalverin::test::entry("zeros-1.gdtf", zeros),
                                  kalverin::test::entry("zeros-2.gdtf", zeros),
                                  kalverin::test::entry("empty.gdtf", ""),
                                  kalverin::test::entry("text.gdtf", "PK but not really"),
                                  kalverin::test::entry("cut.gdtf", realType.substr(0, 5000)),
                                  kalverin::test::entry("other.gdtf", notGdtf),
                                  kalverin::test::entry(blade, realType),
                                  kalverin::test::entry("noise.bin", noise, kalverin::test::Method::Stored)}));
  const Json result = importMvr(archive, {dir.file("gdtf"), std::nullopt, std::nullopt});
  EXPECT_EQ(result["success"], true);
  EXPECT_EQ(filesIn(dir.file("gdtf")), std::vector<std::string>{blade});
  EXPECT_EQ(readAll(dir.file("gdtf/" + blade)), realType);
  // The cut file is the fifth one refused, in archive order. The end of its reason is not fixed
  // here, so the text is taken over into the expected list, and its beginning is checked
  // separately below.
  const std::string cutReason = result["warnings"][4].get<std::string>();
  EXPECT_EQ(result["warnings"],
            Json({"Archive member \"zeros-1.gdtf\" is not a GDTF file: it is not a ZIP archive",
                  "Archive member \"zeros-2.gdtf\" is not a GDTF file: it is not a ZIP archive",
                  "Archive member \"empty.gdtf\" is not a GDTF file: it is empty",
                  "Archive member \"text.gdtf\" is not a GDTF file: it is not a ZIP archive",
                  cutReason,
                  "Archive member \"other.gdtf\" is not a GDTF file: it holds no description.xml"}));
  EXPECT_EQ(cutReason.rfind("Archive member \"cut.gdtf\" is not a GDTF file: it is not a ZIP archive: ", 0), 0u)
      << cutReason;

  // An archive of 300,000 empty members named *.gdtf: none of them lands in the library.
  std::vector<kalverin::test::ZipEntry> entries{kalverin::test::entry("GeneralSceneDescription.xml", kLayerOnly)};
  // The members are empty and stored, so the archive consists almost wholly of names and headers.
  for (int i = 0; i < 300000; ++i)
    entries.push_back(kalverin::test::entry("types/" + std::to_string(i) + ".gdtf", "", kalverin::test::Method::Stored));
  const std::string many = dir.write("many.mvr", kalverin::test::zipArchive(entries));
  const Json manyResult = importMvr(many, {dir.file("many"), std::nullopt, std::nullopt});
  EXPECT_EQ(manyResult["success"], true);
  EXPECT_EQ(filesIn(dir.file("many")), std::vector<std::string>{});
  // Ten refused members are named and the eleventh warning counts the rest: 300000 - 10 = 299990.
  // The size is asserted because the lines after it read entries 0 and 10.
  ASSERT_EQ(manyResult["warnings"].size(), 11u);
  EXPECT_EQ(manyResult["warnings"][0], "Archive member \"types/0.gdtf\" is not a GDTF file: it is empty");
  EXPECT_EQ(manyResult["warnings"][10],
            "\u2026 and 299990 more archive members named *.gdtf are not GDTF files");
}

// The images and buffers a glTF model names, and the maps of a 3DS model, come along with
// it: unpacked into the models folder as models are, and named on each instance.
TEST(ImportMvr, UnpacksTheFilesItsModelsNameAndSaysWhereEachLies) {
  TempFolder dir;
  const std::string models = dir.file("3d");
  // Names are taken relative to the model's folder: from "models/", "../shared/paint.png" leads to
  // "shared/paint.png", and "%20" stands for a space. The data and https addresses name no member
  // and the last image lies in a buffer, so none of them is listed or warned about. "missing.png"
  // is the one that leads to a warning.
  const std::string gltf = R"({"asset":{"version":"2.0"},"buffers":[{"uri":"mesh.bin","byteLength":4},
      {"uri":"data:application/octet-stream;base64,AAAA","byteLength":3}],
      "images":[{"uri":"tex/Wood%20grain.png"},{"uri":"https://example.com/x.png"},{"uri":"../shared/paint.png"},
      {"uri":"missing.png"},{"bufferView":0,"mimeType":"image/png"}]})";
  // One texture named twice must be listed once.
  const std::string carpet = glb(R"({"asset":{"version":"2.0"},"images":[{"uri":"Texture-1.png"},{"uri":"Texture-1.png"}]})");
  // The 3DS model writes BRICK.JPG while the member is Brick.jpg. The two must be matched without
  // regard to case, and the answer gives the member's spelling.
  const auto showWith = [&](const std::string& name, const std::string& texture) {
    return writeArchive(dir, name,
                        {{"GeneralSceneDescription.xml",
                          scene(R"(<SceneObject uuid="A"><Geometries><Geometry3D fileName="models/stage.gltf"/></Geometries></SceneObject>
                              <SceneObject uuid="B"><Geometries><Geometry3D fileName="Carpet.glb"/>
                                <Geometry3D fileName="Carpet.glb"><Matrix>{1,0,0}{0,1,0}{0,0,1}{5,0,0}</Matrix></Geometry3D>
                              </Geometries></SceneObject>
                              <Truss uuid="C"><Geometries><Geometry3D fileName="models/wall.3ds"/></Geometries></Truss>)")},
                         {"models/stage.gltf", gltf},
                         {"models/mesh.bin", "mesh"},
                         {"models/tex/Wood grain.png", "wood"},
                         {"shared/paint.png", "paint"},
                         {"Carpet.glb", carpet},
                         {"Texture-1.png", texture},
                         {"models/wall.3ds", tdsWithTexture("BRICK.JPG")},
                         {"models/Brick.jpg", "brick"}});
  };
  const auto named = [](const Json& object, std::size_t instance) { return object["geometries"][instance]["namedFiles"]; };
  const Json first = importMvr(showWith("first.mvr", "carpet"), {std::nullopt, std::nullopt, models});
  ASSERT_EQ(first["success"], true) << first.dump();
  // The name is kept as the model gives it, with escapes decoded, and the file is where it lies in
  // the models folder. A reader can thus replace one by the other.
  EXPECT_EQ(named(first["objects"][0], 0),
            Json::parse(R"([{"name":"mesh.bin","file":"mesh.bin"},{"name":"tex/Wood grain.png","file":"Wood grain.png"},
                            {"name":"../shared/paint.png","file":"paint.png"}])"));
  // Both instances of the model carry the list, not just the first.
  for (std::size_t instance : {0u, 1u})
    EXPECT_EQ(named(first["objects"][1], instance), Json::parse(R"([{"name":"Texture-1.png","file":"Texture-1.png"}])"));
  EXPECT_EQ(named(first["objects"][2], 0), Json::parse(R"([{"name":"Brick.jpg","file":"Brick.jpg"}])"));
  EXPECT_EQ(first["warnings"],
            Json({"Archive member \"models/stage.gltf\" names \"missing.png\", which the archive does not hold"}));
  EXPECT_EQ(filesIn(models), (std::vector<std::string>{"Brick.jpg", "Carpet.glb", "Texture-1.png", "Wood grain.png",
                                                       "mesh.bin", "paint.png", "stage.gltf", "wall.3ds"}));
  EXPECT_EQ(readAll(models + "/Wood grain.png"), "wood");

  // Another show's texture of the same name lands beside it, and its instances say so.
  const Json second = importMvr(showWith("second.mvr", "other carpet"), {std::nullopt, std::nullopt, models});
  // The number goes before the extension and is added to the whole stem: "Texture-1" becomes
  // "Texture-1-2", not "Texture-2". The first show's texture stays as it was.
  EXPECT_EQ(named(second["objects"][1], 0), Json::parse(R"([{"name":"Texture-1.png","file":"Texture-1-2.png"}])"));
  EXPECT_EQ(readAll(models + "/Texture-1-2.png"), "other carpet");
  EXPECT_EQ(readAll(models + "/Texture-1.png"), "carpet");
}

// Our own records come from our member, or, in shows that earlier versions wrote, from the
// instructions in our data; what does not read is named in the warnings.
TEST(ImportMvr, ReadsOurOwnRecordsInEitherForm) {
  const std::string layer = "00000000-0000-4000-8000-0000000000AA";
  const std::string truss = "00000000-0000-4000-8000-0000000000BB";
  const std::string record = R"({"kalverin":{"trussShape":"triangular","length":2}})";
  // Builds a scene with one truss in one layer, in which just the user data differs between the
  // cases.
  const auto sceneWith = [&](const std::string& userData) {
    return "<GeneralSceneDescription verMajor=\"1\" verMinor=\"6\"><UserData>" + userData +
           "</UserData><Scene><Layers><Layer uuid=\"" + layer + "\"><ChildList><Truss uuid=\"" + truss +
           "\"/></ChildList></Layer></Layers></Scene></GeneralSceneDescription>";
  };
  // In this form each record is a processing instruction: the object's UUID, a space and the
  // record as JSON. In the form with ver="2" the element is empty and the records are in the
  // KALVERIN.json member.
  const std::string oldForm = sceneWith("<Data provider=\"KALVERIN\" ver=\"1\"><?KALVERIN " + truss + " " + record + "?></Data>");
  const std::string newForm = sceneWith("<Data provider=\"KALVERIN\" ver=\"2\"/>");
  // One entry gives the layer its colour and the other gives the truss its drawn record; both find
  // their object by UUID.
  const std::string member = R"({"version":1,"objects":[{"uuid":")" + layer + R"(","layerColor":"#22c55e"},
      {"uuid":")" + truss + R"(","drawn":)" + record + "}]}";
  // Trouble in our records costs those records and a warning, and never the import. Warnings
  // number the entries from 1: the bare 7 is entry 1, an unknown UUID entry 2. The nested case is
  // 200000 levels deep against a limit of 128, so it must be refused before anything recurses
  // through it.
  const struct {
    const char* name;
    std::vector<Entry> entries;
    Json truss;  // its drawn record
    Json layerColor;
    Json warnings;
  } cases[] = {
      {"instructions of an earlier version", {{"GeneralSceneDescription.xml", oldForm}}, Json::parse(record), nullptr,
       Json::array()},
      {"our member", {{"GeneralSceneDescription.xml", newForm}, {"KALVERIN.json", member}}, Json::parse(record),
       "#22c55e", Json::array()},
      {"not JSON", {{"GeneralSceneDescription.xml", newForm}, {"KALVERIN.json", "{\"version\":"}}, nullptr, nullptr,
       Json({"Archive member \"KALVERIN.json\" not read: it is not JSON: [json.exception.parse_error.101] parse error at "
             "line 1, column 12: syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
             "literal"})},
      {"no list of objects", {{"GeneralSceneDescription.xml", newForm}, {"KALVERIN.json", R"({"objects":{}})"}}, nullptr,
       nullptr, Json({"Archive member \"KALVERIN.json\" not read: it holds no list of objects"})},
      {"nested deeper than the stack allows to write back",
       {{"GeneralSceneDescription.xml", newForm},
        {"KALVERIN.json", R"({"objects":[{"uuid":")" + truss + R"(","drawn":{"a":)" + std::string(200000, '[') +
                              std::string(200000, ']') + "}}]}"}},
       nullptr, nullptr,
       Json({"Archive member \"KALVERIN.json\" not read: it nests arrays and objects deeper than 128 levels"})},
      {"entries that do not read",
       {{"GeneralSceneDescription.xml", newForm},
        {"KALVERIN.json", R"({"objects":[7,{"uuid":"00000000-0000-4000-8000-0000000000CC","layerColor":"#fff"},
            {"uuid":")" + layer + R"(","layerColor":255},{"uuid":")" + truss + R"(","drawn":"text"}]})"}},
       nullptr, nullptr,
       Json({"Archive member \"KALVERIN.json\": entry 1 not used: it names no object",
             "Archive member \"KALVERIN.json\": entry 2 not used: the scene holds no object "
             "00000000-0000-4000-8000-0000000000CC",
             "Archive member \"KALVERIN.json\": entry 3 has a layer colour that is not a text: not used",
             "Archive member \"KALVERIN.json\": entry 4 has a drawn record that is not a JSON object: not used"})},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    const Json result = importMvr(writeArchive(dir, "show.mvr", c.entries), {});
    ASSERT_EQ(result["success"], true) << c.name;
    // The truss comes before the layer that holds it.
    const Json& trussObject = result["objects"][0];
    const Json& layerObject = result["objects"][1];
    // An absent record becomes a null value, which is what the table holds for the cases without
    // one.
    EXPECT_EQ(trussObject.contains("drawnRecord") ? Json::parse(trussObject["drawnRecord"].get<std::string>()) : Json(),
              c.truss)
        << c.name;
    EXPECT_EQ(layerObject.value("layerColor", Json()), c.layerColor) << c.name;
    EXPECT_EQ(result["warnings"], c.warnings) << c.name;
  }
}

// A shape we draw ourselves travels as a model file for other programs, and our drawn record
// names it: our import draws the shape from the record and leaves the file in the archive.
TEST(ImportMvr, DrawsOurShapesFromOurRecordsAndNotFromTheirModelFiles) {
  const std::string shape = "kalverin-truss-rectangular-0a1b2c3d.glb";
  const auto truss = [](const std::string& uuid, const std::string& files) {
    return "<Truss uuid=\"" + uuid + "\"><Geometries>" + files + "</Geometries></Truss>";
  };
  const auto file = [](const std::string& name) { return "<Geometry3D fileName=\"" + name + "\"/>"; };
  // The first two trusses have just our shape. The third has a different model although its record
  // names the shape, and the fourth has a second model beside it.
  const std::string xml =
      scene(truss("00000000-0000-4000-8000-000000000001", file(shape)) +
            truss("00000000-0000-4000-8000-000000000002", file(shape)) +
            // Another program gave this one a model of its own, or a second one.
            truss("00000000-0000-4000-8000-000000000003", file("other.glb")) +
            truss("00000000-0000-4000-8000-000000000004", file(shape) + file("rail.glb")));
  // Makes the record of truss n, each naming the same model file. The digit completes the UUID's
  // last group, so n must have one digit: 3 gives the UUID ending in 0003.
  const auto entry = [&](int n) {
    return R"({"uuid":"00000000-0000-4000-8000-00000000000)" + std::to_string(n) +
           R"(","drawn":{"kalverin":{"trussShape":"rectangular"},"model":")" + shape + "\"}}";
  };
  const std::string member = "{\"version\":1,\"objects\":[" + entry(1) + "," + entry(2) + "," + entry(3) + "," +
                             entry(4) + "]}";
  // The file is left out of an object just when it is the object's one geometry and the record
  // names it. With our records, trusses 1 and 2 have no geometry, while 3 and 4 keep what the
  // scene gives them. The shape is still unpacked, because truss 4 uses it; without records it
  // stays with each object.
  const struct {
    const char* name;
    std::string member;
    std::vector<std::string> geometries[4];
    std::vector<std::string> unpacked;
  } cases[] = {
      {"our records", member, {{}, {}, {"other.glb"}, {shape, "rail.glb"}}, {shape, "other.glb", "rail.glb"}},
      {"no records", R"({"version":1,"objects":[]})",
       {{shape}, {shape}, {"other.glb"}, {shape, "rail.glb"}},
       {shape, "other.glb", "rail.glb"}},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    const std::string path = writeArchive(dir, "show.mvr", {{"GeneralSceneDescription.xml", xml},
                                                            {"KALVERIN.json", c.member},
                                                            {shape, "glb"}, {"other.glb", "glb"}, {"rail.glb", "glb"}});
    const Json result = importMvr(path, {std::nullopt, std::nullopt, dir.file("3d")});
    ASSERT_EQ(result["success"], true) << c.name;
    // The four trusses are objects 0 to 3; the layer after them is not looked at.
    for (int i = 0; i < 4; ++i) {
      std::vector<std::string> names;
      for (const auto& instance : result["objects"][i]["geometries"]) names.push_back(instance["fileName"]);
      EXPECT_EQ(names, c.geometries[i]) << c.name << " " << i;
      // An object has this key exactly when it has geometry, so an object drawn from its record
      // must not name a file.
      EXPECT_EQ(result["objects"][i].contains("geometryFile"), !c.geometries[i].empty()) << c.name << " " << i;
    }
    std::vector<std::string> unpacked = c.unpacked;
    std::sort(unpacked.begin(), unpacked.end());
    EXPECT_EQ(filesIn(dir.file("3d")), unpacked) << c.name;
  }

  // Once no object draws the file, it is not unpacked.
  TempFolder dir;
  // The same shape, but now with no object that still needs its file.
  const std::string alone = scene(truss("00000000-0000-4000-8000-000000000001", file(shape)));
  const std::string path = writeArchive(dir, "show.mvr", {{"GeneralSceneDescription.xml", alone},
                                                          {"KALVERIN.json", "{\"objects\":[" + entry(1) + "]}"},
                                                          {shape, "glb"}});
  const Json result = importMvr(path, {std::nullopt, std::nullopt, dir.file("3d")});
  ASSERT_EQ(result["success"], true);
  EXPECT_EQ(result["objects"][0]["geometries"], Json::array());
  EXPECT_EQ(filesIn(dir.file("3d")), std::vector<std::string>{});
  // Leaving the file in the archive is the normal course and leads to no warning.
  EXPECT_EQ(result["warnings"], Json::array());
}

TEST(ImportMvr, RefusesArchivesThatUnpackOrExpandBeyondTheirBounds) {
  TempFolder dir;
  const auto quiet = [](const char*, std::optional<std::uint32_t>, std::optional<std::uint32_t>) {};
  // Three members hold these 700 KiB, together a little over 2100 KiB. That is more than 2 MiB
  // (2048 KiB) but less than 3 MiB, while each stays below the 1 MiB allowed for a single member.
  const std::string part(700 << 10, 'z');
  const std::string xml = scene(R"(<Truss uuid="T"><Geometries><Geometry3D fileName="a.3ds"/>
      <Geometry3D fileName="b.3ds"/></Geometries></Truss>)");
  const std::string big = writeArchive(dir, "big.mvr", {{"GeneralSceneDescription.xml", xml},
                                                        {"a.gdtf", gdtf(part)}, {"a.3ds", part}, {"b.3ds", part}});
  const mvr::ImportFolders folders{dir.file("gdtf"), std::nullopt, dir.file("3d")};
  // The third limit is the sum over the archive. The two calls differ in it alone, so the refusal
  // of the second can come from nothing else.
  const auto within = mvr::importMvr(big, folders, quiet, {1 << 20, 1 << 20, 3 << 20});
  EXPECT_TRUE(within.success) << within.error.value_or("");
  const auto beyond = mvr::importMvr(big, folders, quiet, {1 << 20, 1 << 20, 2 << 20});
  EXPECT_FALSE(beyond.success);
  // Too large a single member is skipped with a warning, but too large a sum fails the whole
  // import, and the message states the limit in MiB.
  EXPECT_EQ(beyond.error, "Cannot import: the archive unpacks to more than 2 MiB");

  // Each definition holds the next one twice: 2^300 instances if they were multiplied out.
  std::string symdefs;
  // D0 holds D1 twice, D1 holds D2 twice and so on down to D300, which holds one model. A level
  // doubles the count, so the import has to stop by counting; following each path would not end in
  // practice.
  for (int i = 0; i < 300; ++i)
    symdefs += "<Symdef uuid=\"D" + std::to_string(i) + "\"><ChildList><Symbol symdef=\"D" + std::to_string(i + 1) +
               "\"/><Symbol symdef=\"D" + std::to_string(i + 1) + "\"/></ChildList></Symdef>";
  symdefs += "<Symdef uuid=\"D300\"><ChildList><Geometry3D fileName=\"leaf.3ds\"/></ChildList></Symdef>";
  std::string trusses;
  // Each of the 200 trusses starts from D0 again.
  for (int t = 0; t < 200; ++t) trusses += "<Truss uuid=\"T" + std::to_string(t) + "\"><Geometries><Symbol symdef=\"D0\"/></Geometries></Truss>";
  const std::string bomb = "<GeneralSceneDescription><Scene><AUXData><Symdefs>" + symdefs +
                           "</Symdefs></AUXData><Layers><Layer uuid=\"L\"><ChildList>" + trusses +
                           "</ChildList></Layer></Layers></Scene></GeneralSceneDescription>";
  // Goes through the command to meet the limit it applies by itself, 250000 instances. No folders
  // are given, so the refusal does not depend on unpacking.
  const Json result = importMvr(writeArchive(dir, "bomb.mvr", {{"GeneralSceneDescription.xml", bomb}}), {});
  EXPECT_EQ(result["success"], false);
  EXPECT_EQ(result["error"], "file refused: its symbols expand to more than 250000 model instances");
}

}  // namespace
}  // namespace kalverin
