/*
 * Calls the file operations through a `PluginRouter` as the window "main", on a temporary home
 * folder, and checks the answers, the exact error texts and the files left behind. `SetUp` builds
 * the scope and router from the application's own access rules, so permissions are tested together
 * with the operations. `call` reduces a reply to one string for the tables; `answered` returns the
 * whole reply for tests that need its bytes or single fields. Both wait first, because an answer
 * may come from another thread.
 */
#include "shell/fs_plugin.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "files/file_bytes.h"
#include "lib/context.h"
#include "recording_reply.h"
#include "temp_home.h"

namespace kalverin {
namespace {

class FsPluginTest : public TempHome {
 protected:
  void SetUp() override {
    // The base must run first: the scope below is built from `home_`.
    TempHome::SetUp();
    scope_.emplace(applicationAccess().fileScope, home_.string());
    router_.emplace(GrantChecker(applicationAccess().grants));
    addFsOperations(*router_, *scope_, exports_);
    // Lies beside the home folder rather than in it, as the target for the refusal tests.
    writeText(root_ / "outside" / "secret.txt", "s");
  }

  // Calls an operation and waits for its answer, which may come from the file thread.
  std::shared_ptr<RecordingReply> answered(const std::string& op, CallArgs args) {
    auto reply = std::make_shared<RecordingReply>();
    router_->call("main", op, std::move(args), reply);
    // Not fatal, since a function returning a value cannot use `ASSERT`; a failed wait is recorded
    // and the reply is returned as it is.
    EXPECT_TRUE(reply->wait()) << op;
    return reply;
  }

  // The answer as JSON text, or "error: " and the rejection.
  std::string call(const std::string& op, const std::string& argsTemplate) {
    // Placeholders such as `{home}` are replaced in the text before it is parsed as JSON.
    const auto reply = answered(op, CallArgs(Json::parse(expand(argsTemplate))));
    if (reply->error) return "error: " + *reply->error;
    // An operation that succeeds without a result gives "null", which stays distinct from having
    // no answer at all.
    return reply->value ? reply->value->dump() : "<no answer>";
  }

  // Members are destroyed in reverse order, so the router goes before the scope and exports folder
  // its operations were given.
  ExportsFolder exports_;
  std::optional<ScopeSet> scope_;
  std::optional<PluginRouter> router_;
};

TEST_F(FsPluginTest, WorksInsideTheHomeFolder) {
  // The steps form one sequence and depend on their order. `b.bin` is written, listed and renamed
  // to `c.bin`, and the second removal of `c.bin` fails only because the first succeeded.
  const struct {
    const char* op;
    const char* args;
    const char* answer;
  } steps[] = {
      {"fs.mkdir", R"({"path": "{home}/KALVERIN_data/shows/json", "recursive": true})", "null"},
      {"fs.write_text_file", R"({"path": "{home}/KALVERIN_data/shows/json/a.json", "contents": "{\"n\":\"é\"}"})",
       "null"},
      {"fs.read_text_file", R"({"path": "{home}/KALVERIN_data/shows/json/a.json"})", R"("{\"n\":\"é\"}")"},
      {"fs.exists", R"({"path": "{home}/KALVERIN_data/shows/json/a.json"})", "true"},
      {"fs.exists", R"({"path": "{home}/KALVERIN_data/shows/json/b.json"})", "false"},
      {"fs.write_file", R"({"path": "{home}/KALVERIN_data/b.bin", "data": [0, 255, 10]})", "null"},
      {"fs.read_file", R"({"path": "{home}/KALVERIN_data/b.bin"})", "[0,255,10]"},
      {"fs.read_dir", R"({"path": "{home}/KALVERIN_data"})",
       R"([{"name":"b.bin","isFile":true,"isDirectory":false,"isSymlink":false},)"
       R"({"name":"shows","isFile":false,"isDirectory":true,"isSymlink":false}])"},
      {"fs.rename", R"({"oldPath": "{home}/KALVERIN_data/b.bin", "newPath": "{home}/KALVERIN_data/c.bin"})", "null"},
      {"fs.exists", R"({"path": "{home}/KALVERIN_data/b.bin"})", "false"},
      {"fs.remove", R"({"path": "{home}/KALVERIN_data/c.bin"})", "null"},
      {"fs.remove", R"({"path": "{home}/KALVERIN_data/c.bin"})",
       "error: Failed to remove {home}/KALVERIN_data/c.bin: No such file or directory"},
      {"fs.remove", R"({"path": "{home}/KALVERIN_data"})",
       "error: Failed to remove {home}/KALVERIN_data: Directory not empty"},
      {"fs.remove", R"({"path": "{home}/KALVERIN_data", "recursive": true})", "null"},
      {"fs.mkdir", R"({"path": "{home}/a/b"})", "error: Failed to create directory {home}/a/b: No such file or directory"},
      {"fs.mkdir", R"({"path": "{home}"})", "error: Failed to create directory {home}: File exists"},
      {"fs.read_text_file", R"({"path": "{home}/missing.json"})",
       "error: Failed to read file {home}/missing.json: No such file or directory"},
      {"fs.write_text_file", R"({"path": "{home}/no/such/dir.json", "contents": ""})",
       "error: Failed to write file {home}/no/such/dir.json: No such file or directory"},
      {"fs.write_file", R"({"path": "{home}/bad.bin", "data": [256]})",
       "error: invalid args `data` for operation `fs.write_file`: expected a list of bytes"},
      {"fs.read_text_file", R"({})", "error: invalid args `path` for operation `fs.read_text_file`: missing required key"},
      {"fs.read_text_file", R"({"path": 3})", "error: invalid args `path` for operation `fs.read_text_file`: expected a string"},
  };
  for (const auto& step : steps) EXPECT_EQ(call(step.op, step.args), expand(step.answer)) << step.op << " " << step.args;
}

TEST_F(FsPluginTest, RefusesPathsOutsideTheScopeForEveryOperation) {
  // Gives paths such as `{home}/out/secret.txt` that read as inside the home folder but lead out
  // of it.
  std::filesystem::create_directory_symlink(root_ / "outside", home_ / "out");
  const struct {
    const char* op;
    const char* args;
    const char* refused;
  } cases[] = {
      {"fs.read_text_file", R"({"path": "{root}/outside/secret.txt"})", "{root}/outside/secret.txt"},
      {"fs.read_file", R"({"path": "{home}/../../outside/secret.txt"})", "{home}/../../outside/secret.txt"},
      {"fs.read_text_file", R"({"path": "{home}/out/secret.txt"})", "{home}/out/secret.txt"},
      {"fs.write_text_file", R"({"path": "{home}/out/new.txt", "contents": "x"})", "{home}/out/new.txt"},
      {"fs.write_file", R"({"path": "{root}/outside/new.bin", "data": []})", "{root}/outside/new.bin"},
      {"fs.read_dir", R"({"path": "{root}/outside"})", "{root}/outside"},
      {"fs.stat", R"({"path": "{root}/outside/secret.txt"})", "{root}/outside/secret.txt"},
      {"fs.exists", R"({"path": "{root}/outside/secret.txt"})", "{root}/outside/secret.txt"},
      {"fs.mkdir", R"({"path": "{root}/outside/x", "recursive": true})", "{root}/outside/x"},
      {"fs.remove", R"({"path": "{root}/outside/secret.txt"})", "{root}/outside/secret.txt"},
      {"fs.rename", R"({"oldPath": "{root}/outside/secret.txt", "newPath": "{home}/s.txt"})",
       "{root}/outside/secret.txt"},
      {"fs.rename", R"({"oldPath": "{home}/out", "newPath": "{root}/moved"})", "{root}/moved"},
      {"fs.read_text_file", R"({"path": "outside/secret.txt"})", "outside/secret.txt"},
  };
  for (const auto& c : cases) {
    // The refusal repeats the path as the caller gave it, with `..` and links unresolved. In the
    // last rename the old path is the link itself, so the new path is the one refused.
    EXPECT_EQ(call(c.op, c.args), "error: Path not allowed: " + expand(c.refused)) << c.op << " " << c.args;
  }
  // Run after the table, whose rows need the link. Removing acts on the link and not on the folder
  // behind it, so this is allowed.
  EXPECT_EQ(call("fs.remove", R"({"path": "{home}/out"})"), "null") << "removing the link leaves its target";
  EXPECT_TRUE(std::filesystem::exists(root_ / "outside" / "secret.txt"));
}

TEST_F(FsPluginTest, RefusesAPathHoldingANulForEveryOperation) {
  const struct {
    const char* op;
    const char* args;
    const char* key;
  } cases[] = {
      {"fs.read_text_file", R"({"path": "{home}/a.json\u0000.txt"})", "path"},
      {"fs.write_text_file", R"({"path": "{home}/a\u0000/b.json", "contents": "x"})", "path"},
      {"fs.read_file", R"({"path": "{home}/a\u0000"})", "path"},
      {"fs.write_file", R"({"path": "{home}/a\u0000", "data": []})", "path"},
      {"fs.read_dir", R"({"path": "{home}\u0000"})", "path"},
      {"fs.stat", R"({"path": "{home}/\u0000"})", "path"},
      {"fs.exists", R"({"path": "{home}/\u0000"})", "path"},
      {"fs.mkdir", R"({"path": "{home}/a\u0000/b", "recursive": true})", "path"},
      {"fs.remove", R"({"path": "{home}/a\u0000"})", "path"},
      {"fs.rename", R"({"oldPath": "{home}/a\u0000", "newPath": "{home}/b"})", "oldPath"},
      {"fs.rename", R"({"oldPath": "{home}/a", "newPath": "{home}/b\u0000"})", "newPath"},
  };
  for (const auto& c : cases) {
    // The message names the key at fault, which for a rename shows which of the two paths was
    // refused.
    EXPECT_EQ(call(c.op, c.args), std::string("error: invalid args `") + c.key + "` for operation `" + c.op +
                                      "`: expected a path without NUL characters")
        << c.op << " " << c.args;
  }
  // A default-constructed iterator is the end iterator, so equality means the home folder is
  // empty.
  EXPECT_EQ(std::filesystem::directory_iterator(home_), std::filesystem::directory_iterator()) << "nothing made";
}

TEST_F(FsPluginTest, TellsGrantsMissingOperationsAndBadTextApart) {
  // The last byte, 0xE9, is not valid UTF-8 by itself. Reading as text must fail, while reading as
  // bytes gives it back as 233.
  writeText(home_ / "latin1.txt", "caf\xE9");
  EXPECT_EQ(call("window.set_title", R"({"title": "x"})"),
            "error: Operation window.set_title is not allowed for window \"main\"");
  // This operation gets past the grant check and fails only for want of a handler, so its text
  // differs from the refusal above.
  EXPECT_EQ(call("fs.copy_file", R"({})"), "error: fs.copy_file(): Not Implemented");
  EXPECT_EQ(call("fs.read_text_file", R"({"path": "{home}/latin1.txt"})"),
            expand("error: Failed to read file {home}/latin1.txt: the file is not valid UTF-8"));
  EXPECT_EQ(call("fs.read_file", R"({"path": "{home}/latin1.txt"})"), "[99,97,102,233]");
}

TEST_F(FsPluginTest, StatReportsKindAndSizeAndTheVersionWhenAsked) {
  writeText(home_ / "docs" / "a.txt", "12345");
  // Checked field by field because the modification time differs from run to run.
  const auto reply = answered("fs.stat", CallArgs(Json{{"path", (home_ / "docs" / "a.txt").string()}}));
  ASSERT_TRUE(reply->value) << reply->error.value_or("");
  EXPECT_EQ((*reply->value)["isFile"], true);
  EXPECT_EQ((*reply->value)["isDirectory"], false);
  EXPECT_EQ((*reply->value)["size"], 5);
  EXPECT_GT((*reply->value)["mtime"].get<std::int64_t>(), 0);
  EXPECT_FALSE(reply->value->contains("version")) << "telling it reads the file";
  // The version has to be asked for.
  const auto versioned = answered("fs.stat", CallArgs(Json{{"path", (home_ / "docs" / "a.txt").string()}, {"version", true}}));
  ASSERT_TRUE(versioned->value) << versioned->error.value_or("");
  // SHA-256 of "12345" at its end.
  EXPECT_TRUE((*versioned->value)["version"].get<std::string>().ends_with(
      ":5994471abb01112afcc18159f6cc74b4f511b99806da59b3caf5a9c173cacfc5"));
  EXPECT_EQ(call("fs.stat", R"({"path": "{home}/docs"})").find("\"isDirectory\":true") != std::string::npos, true);
}

// A document is written piece by piece into a temporary file, then renamed over its target
// only while the target is the version its writer last saw (or is missing).
TEST_F(FsPluginTest, RenamesOverATargetOnlyAtTheVersionItsWriterSaw) {
  const auto version = [&](const std::filesystem::path& file) {
    const auto reply = answered("fs.stat", CallArgs(Json{{"path", file.string()}, {"version", true}}));
    return reply->value ? (*reply->value)["version"].get<std::string>() : "<none>";
  };
  // The version the editor keeps is that of the bytes it read.
  const auto readVersion = [&](const std::filesystem::path& file) {
    // Asks for the content and its version in one call, so the version belongs to the bytes
    // returned.
    const auto reply = answered("fs.read_file", CallArgs(Json{{"path", file.string()}, {"version", true}}));
    EXPECT_TRUE(reply->bytes && reply->bytes->view() == "loaded");
    return reply->value ? (*reply->value)["version"].get<std::string>() : "<none>";
  };
  // With `append` false the file is started afresh, with true the text is added to it. The
  // arguments hold only a marker for the data; the bytes travel beside them.
  const auto piece = [&](const std::filesystem::path& file, const std::string& text, bool append) {
    const Json args{{"path", file.string()}, {"data", {{"$bytes", true}}}, {"append", append}};
    return answered("fs.write_file", CallArgs::text(args.dump(), *SealedBytes::copyOf(text)))->error;
  };
  // "loaded" and "theirs" are both six bytes long, so the size alone gives no change away.
  const struct {
    const char* label;
    std::function<void(const std::filesystem::path&)> meanwhile;  // what happens to the target after it was read
    bool renamed;
  } cases[] = {
      {"unchanged", [](const std::filesystem::path&) {}, true},
      {"written in place, same size", [&](const std::filesystem::path& file) { writeText(file, "theirs"); }, false},
      {"written in place, same size, its time put back",
       [&](const std::filesystem::path& file) {
         // Kept so that both times can be put back after the write. Size and modification time
         // then match the original, and the change must still be noticed.
         struct stat before;
         ::stat(file.c_str(), &before);
         writeText(file, "theirs");
         const struct timespec times[2] = {before.st_atim, before.st_mtim};
         ::utimensat(AT_FDCWD, file.c_str(), times, 0);
       },
       false},
      {"replaced by a rename",
       [&](const std::filesystem::path& file) {
         // The new content arrives as a different file under the same name, unlike the rows that
         // write in place.
         writeText(file.string() + ".other", "theirs");
         std::filesystem::rename(file.string() + ".other", file);
       },
       false},
      {"removed", [](const std::filesystem::path& file) { std::filesystem::remove(file); }, true},
  };
  for (const auto& c : cases) {
    const auto target = home_ / "shows" / "rig.json";
    const auto temporary = home_ / "shows" / "rig.json.1.tmp";
    // Resets what the previous round did to the target, including its removal.
    writeText(target, "loaded");
    const std::string seen = readVersion(target);
    // Reading and `fs.stat` must tell the same version, or an untouched target would be refused.
    EXPECT_EQ(seen, version(target)) << c.label;
    // The change falls after the version was read and before the rename, the gap that
    // `expectedVersion` guards.
    c.meanwhile(target);
    // The three pieces join to `{"a":1}`; only the first starts the file.
    EXPECT_EQ(piece(temporary, "{\"a\":", false), std::nullopt) << c.label;
    EXPECT_EQ(piece(temporary, "1", true), std::nullopt) << c.label;
    EXPECT_EQ(piece(temporary, "}", true), std::nullopt) << c.label;
    // Asked for before the rename, since a successful one leaves nothing at the temporary path.
    const std::string written = version(temporary);
    const Json args{{"oldPath", temporary.string()}, {"newPath", target.string()}, {"expectedVersion", seen}};
    const std::string answer = call("fs.rename", args.dump());
    const Result<std::string> read = readWholeFile(target);
    const std::string onDisk = read ? *read : "";
    if (c.renamed) {
      EXPECT_EQ(answer, "null") << c.label;
      EXPECT_EQ(onDisk, "{\"a\":1}") << c.label;
      // A rename must keep the version, so a writer can use the one it already has for its next
      // save.
      EXPECT_EQ(version(target), written) << c.label << ": the written version is the target's";
    } else {
      EXPECT_EQ(answer, "error: Failed to rename " + temporary.string() + " to " + target.string() +
                            ": the file changed since it was read")
          << c.label;
      EXPECT_EQ(onDisk, "theirs") << c.label;
      // Cleared after a refusal so that the next round starts without an old temporary file.
      std::filesystem::remove(temporary);
    }
  }
}

TEST_F(FsPluginTest, BytesCrossAsBytesBothWays) {
  // The length is explicit because of the NUL: without it the string would stop after 9 of its 12
  // bytes. The last two bytes are not valid UTF-8, so passing through text would not preserve
  // them.
  const std::string pdf("%PDF-1.3\n\0\xff\x80", 12);
  const std::string path = (home_ / "exports" / "plot.pdf").string();
  std::filesystem::create_directories(home_ / "exports");
  // With no bytes, the arguments still carry the marker, which is the mismatch tested at the end.
  const auto args = [&](std::optional<SealedBytes> bytes) {
    return CallArgs::text(Json{{"path", path}, {"data", {{"$bytes", true}}}}.dump(), std::move(bytes));
  };
  EXPECT_EQ(answered("fs.write_file", args(*SealedBytes::copyOf(pdf)))->value, Json(nullptr));
  const Result<std::string> written = readWholeFile(path);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, pdf);
  // The answer's bytes travel beside its text, which only marks their place.
  const auto read = answered("fs.read_file", CallArgs(Json{{"path", path}}));
  ASSERT_TRUE(read->bytes);
  EXPECT_EQ(read->bytes->view(), pdf);
  EXPECT_EQ(answered("fs.write_file", args(std::nullopt))->error,
            "invalid args `data` for operation `fs.write_file`: the value stands for the call's bytes, but the call "
            "carries none");
}

TEST_F(FsPluginTest, FileOperationsNeverHoldTheCallingThread) {
  // A read that cannot finish (a pipe nobody writes to yet) leaves the caller free.
  const auto fifo = home_ / "slow";
  // Opening a pipe for reading blocks until someone opens it for writing, which keeps the read
  // unfinished for as long as the test needs.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Made by hand because `answered` would wait for the reply, which cannot come yet.
  auto reply = std::make_shared<RecordingReply>();
  std::promise<void> returned;
  // The call runs on its own thread so that a router that blocked would fail the check below
  // instead of hanging the test there.
  std::thread caller([&] {
    router_->call("main", "fs.read_file", CallArgs(Json{{"path", fifo.string()}}), reply);
    returned.set_value();
  });
  // Measured before anyone writes to the pipe; a call that did the read itself could not have
  // returned by now.
  const bool returnedAtOnce = returned.get_future().wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  {
    // Opening lets the blocked read go on, and closing at the end of this scope gives it the end
    // of file it needs to finish.
    std::ofstream writer(fifo);
    writer << "late";
  }
  // Joined before the fatal assertions: destroying a thread that is still joinable ends the
  // program.
  caller.join();
  EXPECT_TRUE(returnedAtOnce);
  ASSERT_TRUE(reply->wait());
  ASSERT_TRUE(reply->bytes);
  EXPECT_EQ(reply->bytes->view(), "late");
}

}  // namespace
}  // namespace kalverin
