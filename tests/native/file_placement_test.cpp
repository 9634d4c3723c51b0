// Every writer of the program's files puts them in place the one durable way: the finished
// temporary file flushed, renamed onto its target, then the target's folder flushed.
#include "files/file_placement.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>

#include "command_runner.h"
#include "commands/assets.h"
#include "commands/data.h"
#include "commands/download_file.h"
#include "commands/filesystem.h"
#include "commands/mesh_cache.h"
#include "commands/settings.h"
#include "lib/context.h"
#include "mvr/mvr_archive.h"
#include "mvr/mvr_import.h"
#include "recording_reply.h"
#include "shell/fs_plugin.h"
#include "temp_home.h"
#include "zip/zip_writer.h"

namespace kalverin {
namespace {

namespace fs = std::filesystem;
using testing::readAll;
using testing::runCommand;
using testing::writeAll;

// Asks the kernel which path an open descriptor has now. Called at the flush, before the rename,
// it gives the temporary name. A failed lookup gives an empty path instead of throwing.
std::string pathOf(int fd) {
  std::error_code error;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

// The placement calls as they are made, each then made for real unless it is the one set to fail.
class RecordedCalls {
 public:
  // Puts three recording functions in the place of the system calls. They hold this object's
  // address, so it must stay where it is while the seam lives.
  RecordedCalls()
      : seam_({[this](int fd) { return note("flush file " + pathOf(fd), "flush file", [fd] { return ::fsync(fd); }); },
               [this](const char* from, const char* to, Placement placement) {
                 return note("rename " + std::string(from) + " -> " + to, "rename", [=] {
                   // The real rename is taken from the system's own calls, with the placement mode
                   // passed on unchanged.
                   return systemPlacementCalls().rename(from, to, placement);
                 });
               },
               [this](int fd) {
                 return note("flush folder " + pathOf(fd), "flush folder", [fd] { return ::fsync(fd); });
               }}) {}

  // The calls of this kind fail with EIO from now on, or once `made` of them were made.
  void failing(const std::string& kind, int made = 0) {
    // The kind must be spelled as the constructor gives it to note(), or nothing fails. With
    // `made` at 4, the fifth call of the kind is the first to fail.
    failing_ = kind;
    failingAfter_ = made;
  }
  const std::vector<std::string>& calls() const { return calls_; }

  // The targets placed, batch after batch (a lone file is a batch of one): a batch flushes
  // every temporary file, then renames each onto its target beside it in the same order,
  // then flushes each of their folders once; a call out of that order fails the test.
  std::vector<std::string> placedInOrder() const {
    std::vector<std::string> targets;
    std::size_t at = 0;
    // Takes the calls of one kind from `at` up to the first of another kind, and returns them
    // without the kind: "rename /d/a.tmp -> /d/a" gives "/d/a.tmp -> /d/a".
    const auto run = [&](const std::string& kind) {
      std::vector<std::string> made;
      for (; at < calls_.size() && calls_[at].rfind(kind + " ", 0) == 0; ++at) made.push_back(calls_[at].substr(kind.size() + 1));
      return made;
    };
    while (at < calls_.size()) {
      // These three must run in this order, because each moves `at` on to where the next begins.
      // If none of them matches, all are empty and the check below leaves the loop, which would
      // otherwise never end.
      const auto files = run("flush file");
      const auto renames = run("rename");
      const auto folders = run("flush folder");
      if (files.empty() || renames.empty() || folders.empty()) {
        ADD_FAILURE() << "not file flushes, renames, then folder flushes: " << ::testing::PrintToString(calls_);
        break;
      }
      std::vector<std::string> renamed, renamedInto;
      for (const auto& rename : renames) {
        const auto arrow = rename.find(" -> ");
        if (arrow == std::string::npos) {
          ADD_FAILURE() << "a rename without its target: " << rename;
          return targets;
        }
        // The separator " -> " is four characters long.
        const std::string from = rename.substr(0, arrow), to = rename.substr(arrow + 4);
        EXPECT_NE(from, to);
        EXPECT_EQ(fs::path(from).parent_path(), fs::path(to).parent_path()) << "written beside its target";
        renamed.push_back(from);
        targets.push_back(to);
        const std::string folder = fs::path(to).parent_path().string();
        // Folders are kept in the order of the first rename into each: targets a/x, b/y, a/z give
        // a, b. The folder flushes are later held to that same order.
        if (std::find(renamedInto.begin(), renamedInto.end(), folder) == renamedInto.end()) renamedInto.push_back(folder);
      }
      // The lists are compared in order, so the renames must also follow the order of the flushes.
      EXPECT_EQ(files, renamed) << "every file flushed before any rename";
      EXPECT_EQ(folders, renamedInto) << "each folder flushed once, after the renames";
    }
    return targets;
  }

 private:
  // Notes the call before its outcome is known, so a call made to fail is in the list too. A
  // failing call returns -1 with errno set and does nothing real: a failed rename moves no file.
  int note(const std::string& call, const std::string& kind, const std::function<int()>& real) {
    calls_.push_back(call);
    // Calls are counted only for the failing kind. With failingAfter_ at 2 the count reads 0 and 1
    // for the two that go through, then 2, so the third and all later ones fail.
    if (kind != failing_ || made_[kind]++ < failingAfter_) return real();
    errno = EIO;
    return -1;
  }

  std::vector<std::string> calls_;
  std::string failing_;
  int failingAfter_ = 0;
  std::map<std::string, int> made_;
  // Declared last, so the lists its functions write to exist before it is installed and are still
  // there while it is taken down.
  PlacementCallsForTest seam_;
};

// Builds a zip archive in memory and returns it as a string, so that one archive can be a member
// of another. The map sorts its keys, so members are added by name and not in the order written.
std::string archiveOf(const std::map<std::string, std::string>& members) {
  zip::ZipWriter writer(0);
  for (const auto& [name, bytes] : members) EXPECT_TRUE(writer.add(name, bytes)) << name;
  const auto bytes = writer.finish();
  EXPECT_TRUE(bytes);
  return {bytes->begin(), bytes->end()};
}

// Looks only at the folder's direct entries. The extension is what follows the last dot, so
// "rig.json.1.tmp" counts.
std::vector<std::string> temporaryFilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename());
  return names;
}

// Gives the tests a temporary home with the data folder's path inside it, and a router that
// answers the page's file operations.
class FilePlacement : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    data_ = home_ / "lighting" / "KALVERIN_data";
    // The scope and the router are optional members so that they can wait for home_. Both must be
    // made before the file operations are added to the router.
    scope_.emplace(applicationAccess().fileScope, home_.string());
    router_.emplace(GrantChecker(applicationAccess().grants));
    addFsOperations(*router_, *scope_, exports_);
  }

  // Sends one operation as the window "main" and waits for its reply. The outcome becomes one
  // string to compare: the error after "error: ", the answer as JSON text, or "<no answer>".
  std::string call(const std::string& op, const Json& args) {
    auto reply = std::make_shared<RecordingReply>();
    router_->call("main", op, CallArgs(args), reply);
    EXPECT_TRUE(reply->wait()) << op;
    if (reply->error) return "error: " + *reply->error;
    return reply->value ? reply->value->dump() : "<no answer>";
  }

  fs::path data_;
  ExportsFolder exports_;
  std::optional<ScopeSet> scope_;
  // Declared last, so it is destroyed before the scope and the exports folder that its operations
  // were given.
  std::optional<PluginRouter> router_;
};

// Runs each writer under a fresh recorder and checks two things: that its calls came in the
// durable order, and that the files placed are exactly the ones listed for it.
TEST_F(FilePlacement, EveryWriterFlushesTheFileRenamesItAndFlushesTheFolder) {
  const fs::path shows = data_ / "shows";
  const fs::path model = home_ / "models" / "truss.glb";
  writeAll(model, "glb bytes");
  const std::string rig = home_ / "rigs" / "rig.mvr";
  // The scene names one fixture type and one model, so importing this archive places three files:
  // the archive's own copy, Spot.gdtf and box.3ds.
  writeAll(rig, archiveOf({{"GeneralSceneDescription.xml",
                            "<GeneralSceneDescription><Scene><Layers><Layer uuid=\"L\" name=\"Layer\"><ChildList>"
                            "<Fixture uuid=\"F\"><GDTFSpec>Spot.gdtf</GDTFSpec></Fixture>"
                            "<SceneObject uuid=\"S\"><Geometries><Geometry3D fileName=\"box.3ds\"/></Geometries>"
                            "</SceneObject></ChildList></Layer></Layers></Scene></GeneralSceneDescription>"},
                           {"Spot.gdtf", archiveOf({{"description.xml", "<GDTF DataVersion=\"1.2\"/>"}})},
                           {"box.3ds", "3ds bytes"}}));
  // Fails the test if the command fails, yet still returns the error text, so that the later
  // message can show what the writer answered.
  const auto run = [](const CommandFamily& family, const std::string& name, const Json& args) {
    const Answer answer = runCommand(family, name, args);
    EXPECT_TRUE(answer.ok()) << name << ": " << answer.errorText();
    return answer.ok() ? answer.json().dump() : answer.errorText();
  };
  // The functions refer to the locals above and run only in the loop below, while those are still
  // in scope.
  const struct {
    const char* writer;
    std::function<std::string()> write;
    std::vector<fs::path> targets;
  } cases[] = {
      {"the show index",
       [&] {
         return run(filesystemCommands(), "write_show_index",
                    {{"indexPath", (shows / "shows-index.json").string()}, {"content", "{}"}});
       },
       {shows / "shows-index.json"}},
      {"a library",
       [&] {
         return run(filesystemCommands(), "write_user_library",
                    {{"path", (data_ / "scene library" / "scene-library-index.json").string()}, {"content", "{}"}});
       },
       {data_ / "scene library" / "scene-library-index.json"}},
      {"a settings document",
       [&] {
         return run(settingsCommands(), "write_settings_file",
                    {{"path", (data_ / "settings" / "fixture-anchors.json").string()}, {"content", "{}"}});
       },
       {data_ / "settings" / "fixture-anchors.json"}},
      {"the data folder's share list",
       [&] { return run(dataCommands(), "create_data_directory_structure", {{"rootPath", data_.parent_path().string()}}); },
       {data_ / "fixture library" / "gdtf-share-list.json"}},
      {"the mesh cache",
       [&] {
         return run(meshCacheCommands(), "write_cached_mesh",
                    {{"dataDir", data_.parent_path().string()},
                     {"sourcePath", model.string()},
                     {"cacheKey", "abc"},
                     {"data", {1, 2, 3}}});
       },
       {data_ / "cache" / "mesh" / "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.meshcache"}},
      {"an MVR export",
       [&] {
         const auto written = mvr::writeMvrFile((home_ / "exports" / "rig.mvr").string(), {'P', 'K'});
         return written ? std::string("written") : written.failure().detail;
       },
       {home_ / "exports" / "rig.mvr"}},
      {"an MVR import",
       [&] {
         // The folders are, in order, for fixture types, for the archive's copy and for models.
         // The progress callback drops what it is told.
         mvr::ImportFolders folders{(data_ / "gdtf").string(), (shows / "MVR").string(), (data_ / "3d files").string()};
         return mvr::importMvr(rig, folders, [](const char*, auto, auto) {}).error.value_or("imported");
       },
       {shows / "MVR" / "rig.mvr", data_ / "gdtf" / "Spot.gdtf", data_ / "3d files" / "box.3ds"}},
      {"a download",
       [&] {
         DownloadFile download(data_ / "fixture library" / "gdtf-files" / "Spot.gdtf");
         download.open();
         download.write("gdtf bytes");
         const auto committed = download.commit();
         return committed ? std::string("committed") : committed.failure().detail;
       },
       {data_ / "fixture library" / "gdtf-files" / "Spot.gdtf"}},
      {"the page's document, renamed over its target at the version seen",
       [&] {
         // The temporary file is written here as the page would write it, so the flush that is
         // recorded has to come from fs.rename itself.
         writeAll(shows / "json" / "rig.json.1.tmp", "{}");
         return call("fs.rename", {{"oldPath", (shows / "json" / "rig.json.1.tmp").string()},
                                   {"newPath", (shows / "json" / "rig.json").string()},
                                   {"expectedVersion", ""}});
       },
       {shows / "json" / "rig.json"}},
      {"the page's document, renamed over whatever its target holds",
       [&] {
         writeAll(home_ / "exports" / "plot.pdf.2.tmp", "%PDF");
         return call("fs.rename", {{"oldPath", (home_ / "exports" / "plot.pdf.2.tmp").string()},
                                   {"newPath", (home_ / "exports" / "plot.pdf").string()}});
       },
       {home_ / "exports" / "plot.pdf"}},
  };
  for (const auto& c : cases) {
    // The folders are there before, so only the file's placement is seen.
    for (const auto& target : c.targets) fs::create_directories(target.parent_path());
    // Made anew for each case, so the list holds the calls of one writer only.
    RecordedCalls recorded;
    const std::string answer = c.write();
    std::vector<std::string> placed = recorded.placedInOrder();
    std::vector<std::string> expected;
    for (const auto& target : c.targets) expected.push_back(target.string());
    // Sorted on both sides because an import places several files and their order is not the point
    // here; the batch test below checks it.
    std::sort(placed.begin(), placed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(placed, expected) << c.writer << " answered " << answer;
  }
  // The model copy is named at the moment of copying.
  RecordedCalls recorded;
  // The name of the copy is known only from the answer, so the expected target is built from
  // relative_path after the call.
  const Json copy = Json::parse(
      run(assetCommands(), "copy_3d_asset", {{"sourcePath", model.string()}, {"dataDir", data_.parent_path().string()}}));
  EXPECT_EQ(recorded.placedInOrder(), (std::vector<std::string>{(data_ / "3d files" / copy["relative_path"]).string()}));
  EXPECT_EQ(readAll(data_ / "3d files" / copy["relative_path"]), "glb bytes");
}

// A write whose flush fails is not told as done; one that fails before its rename leaves the
// earlier file as it was and no temporary file.
TEST_F(FilePlacement, AFailedFlushIsReportedAndBeforeTheRenameChangesNothing) {
  const fs::path index = data_ / "shows" / "shows-index.json";
  const fs::path document = data_ / "shows" / "json" / "rig.json";
  const fs::path temporary = data_ / "shows" / "json" / "rig.json.1.tmp";
  // The writer makes its own temporary file here, so it also has to remove it on failure.
  const auto writeIndex = [&] {
    const Answer answer = runCommand(filesystemCommands(), "write_show_index",
                                     {{"indexPath", index.string()}, {"content", "new"}});
    return answer.ok() ? std::string("written") : answer.errorText();
  };
  const auto renameDocument = [&] {
    // Written again on each call, since an earlier case may have renamed it away.
    writeAll(temporary, "new");
    return call("fs.rename", {{"oldPath", temporary.string()}, {"newPath", document.string()}});
  };
  // The line between "old" and "new" is the rename. A failed file flush or rename leaves the old
  // bytes, while a failed folder flush comes after the rename: the new bytes are in place and the
  // answer is still an error.
  const struct {
    const char* failing;
    std::function<std::string()> write;
    fs::path target;
    std::string answer;
    std::string left;  // what the target holds afterwards
  } cases[] = {
      {"flush file", writeIndex, index, "Failed to write show index: Input/output error", "old"},
      {"rename", writeIndex, index, "Failed to write show index: Input/output error", "old"},
      {"flush folder", writeIndex, index, "Failed to write show index: Input/output error", "new"},
      {"flush file", renameDocument, document,
       "error: Failed to rename " + temporary.string() + " to " + document.string() + ": Input/output error", "old"},
      {"flush folder", renameDocument, document,
       "error: Failed to rename " + temporary.string() + " to " + document.string() + ": Input/output error", "new"},
  };
  for (const auto& c : cases) {
    // Puts the old bytes back, because a case whose folder flush failed leaves "new" behind.
    writeAll(c.target, "old");
    RecordedCalls recorded;
    recorded.failing(c.failing);
    EXPECT_EQ(c.write(), c.answer) << c.failing;
    EXPECT_EQ(readAll(c.target), c.left) << c.failing;
    // Checked for the index only, where the command made the temporary file. The document's
    // temporary file belongs to the caller.
    if (c.target == index) {
      EXPECT_EQ(temporaryFilesIn(index.parent_path()), std::vector<std::string>{}) << c.failing;
    }
    // Removing a file that is not there is no error, so this works whether or not the rename took
    // it away.
    fs::remove(temporary);
  }
}

// An import with files for three folders: the archive's copy, two fixture types, two models.
class BatchPlacement : public FilePlacement {
 protected:
  void SetUp() override {
    FilePlacement::SetUp();
    rig_ = (home_ / "rigs" / "rig.mvr").string();
    // The name goes into the description, so the two types differ in their bytes.
    const auto type = [](const std::string& name) {
      return archiveOf({{"description.xml", "<GDTF DataVersion=\"1.2\" Name=\"" + name + "\"/>"}});
    };
    // The scene refers to the two models but to neither fixture type. The types are expected to be
    // imported all the same, for being in the archive.
    writeAll(rig_, archiveOf({{"GeneralSceneDescription.xml",
                               "<GeneralSceneDescription><Scene><Layers><Layer uuid=\"L\" name=\"Layer\"><ChildList>"
                               "<SceneObject uuid=\"S\"><Geometries><Geometry3D fileName=\"box.3ds\"/>"
                               "<Geometry3D fileName=\"cone.3ds\"/></Geometries></SceneObject>"
                               "</ChildList></Layer></Layers></Scene></GeneralSceneDescription>"},
                              {"Spot.gdtf", type("Spot")},
                              {"Wash.gdtf", type("Wash")},
                              {"box.3ds", "box bytes"},
                              {"cone.3ds", "cone bytes"}}));
    // An earlier file in a folder the import writes to: a failed import must leave both as they
    // were. It also makes sure the data folder exists, which dataFolder() needs to walk it.
    writeAll(gdtf() / "Old.gdtf", "old");
  }

  fs::path gdtf() const { return data_ / "gdtf"; }
  fs::path shows() const { return data_ / "shows" / "MVR"; }
  fs::path models() const { return data_ / "3d files"; }

  // Gives the import's error, or "imported" when there is none.
  std::string import() const {
    const mvr::ImportFolders folders{gdtf().string(), shows().string(), models().string()};
    return mvr::importMvr(rig_, folders, [](const char*, auto, auto) {}).error.value_or("imported");
  }

  // Every file and folder under the data folder, with the bytes of each file.
  std::map<std::string, std::string> dataFolder() const {
    // Paths are relative to the data folder, and a folder is entered as "/", so even an empty
    // folder left behind makes two snapshots differ.
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(data_))
      found[entry.path().lexically_relative(data_).string()] = entry.is_regular_file() ? readAll(entry.path()) : "/";
    return found;
  }

  std::string rig_;
};

// The files are flushed all before the first rename, and each folder once after the last.
TEST_F(BatchPlacement, AnImportFlushesAllItsFilesThenRenamesThemThenFlushesEachFolderOnce) {
  // The expected order is the archive's copy, then the fixture types, then the models, and the
  // failure cases of the next test count on it.
  RecordedCalls recorded;
  EXPECT_EQ(import(), "imported");
  EXPECT_EQ(recorded.placedInOrder(),
            (std::vector<std::string>{shows() / "rig.mvr", gdtf() / "Spot.gdtf", gdtf() / "Wash.gdtf",
                                      models() / "box.3ds", models() / "cone.3ds"}));
  // Five file flushes, five renames and three folder flushes make 13 calls. placedInOrder() also
  // accepts several batches in a row, so the count is what proves there was one: five files placed
  // singly would take 15.
  EXPECT_EQ(recorded.calls().size(), 5u + 5u + 3u) << "one batch";
  EXPECT_EQ(readAll(models() / "cone.3ds"), "cone bytes");
}

// A failure at any call of the batch fails the import with the file it concerns, and the data
// folder is as it was: no file placed, no temporary file, no folder made, the old file whole.
TEST_F(BatchPlacement, AFailureAtAnyStepLeavesNothingBehind) {
  // The files go in the order rig.mvr, Spot.gdtf, Wash.gdtf, box.3ds, cone.3ds, so a rename
  // failing after 2 is that of Wash.gdtf. A folder flush is told by the first file placed in that
  // folder: after 1 it is the gdtf folder, hence Spot.gdtf.
  const struct {
    const char* failing;
    int after;
    const char* file;  // the one the failure names
  } cases[] = {
      {"flush file", 0, "rig.mvr"},  {"flush file", 4, "cone.3ds"}, {"rename", 0, "rig.mvr"},
      {"rename", 2, "Wash.gdtf"},    {"rename", 4, "cone.3ds"},     {"flush folder", 0, "rig.mvr"},
      {"flush folder", 1, "Spot.gdtf"}, {"flush folder", 2, "box.3ds"},
  };
  // Taken once for all cases: as each failed import must restore this state, each case also starts
  // from it.
  const auto before = dataFolder();
  for (const auto& c : cases) {
    const std::string label = c.failing + std::string(" after ") + std::to_string(c.after);
    RecordedCalls recorded;
    // Every later call of this kind fails as well, so the import has to undo its work without
    // counting on another such call to succeed. When the first folder flush fails, all five files
    // are already in place and must be taken away again.
    recorded.failing(c.failing, c.after);
    // The closing words are the system's text for EIO, the error that note() sets.
    EXPECT_EQ(import(), "Cannot import: " + std::string(c.file) + " could not be put in place: Input/output error")
        << label;
    EXPECT_EQ(dataFolder(), before) << label;
  }
}

}  // namespace
}  // namespace kalverin
