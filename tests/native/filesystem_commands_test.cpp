/*
 * Runs the filesystem commands through `runCommand` on real files in temporary folders, then
 * checks both the answer and what is left on disk. The tests are mostly tables whose rows start
 * from a new folder, so no row sees another's files. Paired commands that report failure
 * differently, one by rejecting and one with an `error` field in a successful answer, share the
 * same rows. The link-opening tests replace PATH for the whole process while a `FakeOpener` lives,
 * and read from its pipe what was really started.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>

#include "command_runner.h"
#include "commands/filesystem.h"
#include "openable_urls.h"
#include "commands/folder_lock.h"

namespace kalverin {
namespace {

namespace fs = std::filesystem;
using testing::entries;
using testing::readAll;
using testing::runCommand;
using testing::TempFolder;
using testing::writeAll;

const CommandFamily kFiles = filesystemCommands();

// What is at the path a reader is given.
enum class Entry { Missing, File, Folder };

// One row drives both readers, since they are expected to fail on the same inputs and differ only
// in how they say so.
struct ReadCase {
  const char* label;
  Entry entry;
  // Written only when `entry` is `File`; the other kinds ignore it.
  std::string content;
  // read_show_index: the answered text, or the start of the rejection
  std::string showIndex;
  // Also decides how the library's answer is checked: by the start of its `error` when true, by
  // its whole text when false.
  bool showIndexRejects;
  // read_user_library: the whole answer, or the start of its `error`
  std::string library;
};

TEST(DocumentReaders, AnswerTheTextTheDefaultOrTheFailure) {
  const std::vector<ReadCase> cases = {
      {"missing file", Entry::Missing, "", R"({"shows":[],"lastUpdate":0})", false,
       R"({"content":null,"success":true})"},
      {"empty file", Entry::File, "", "", false, R"({"content":"","success":true})"},
      {"text as stored", Entry::File, "{ \"shows\": [] }\n", "{ \"shows\": [] }\n", false,
       R"({"content":"{ \"shows\": [] }\n","success":true})"},
      {"invalid UTF-8", Entry::File, "ab\xC3(", "Failed to read show index: ", true, "Failed to read library: "},
      {"a folder where a file should be", Entry::Folder, "", "Failed to read show index: ", true,
       "Failed to read library: "},
  };
  for (const auto& c : cases) {
    TempFolder temp;
    const fs::path file = temp.path() / "index.json";
    // For `Missing` neither line runs, so the path stays absent.
    if (c.entry == Entry::File) writeAll(file, c.content);
    if (c.entry == Entry::Folder) fs::create_directory(file);

    const Answer index = runCommand(kFiles, "read_show_index", {{"indexPath", file.string()}});
    EXPECT_EQ(index.ok(), !c.showIndexRejects) << c.label;
    // `rfind(text, 0)` looks at position 0 alone, so it returns 0 exactly when the message starts
    // with the text. The rest of the message is left open.
    if (c.showIndexRejects)
      EXPECT_EQ(index.errorText().rfind(c.showIndex, 0), 0u) << c.label << ": " << index.errorText();
    else
      EXPECT_EQ(index.json(), Json(c.showIndex)) << c.label;

    const Answer library = runCommand(kFiles, "read_user_library", {{"path", file.string()}});
    // The library reader answers successfully even when reading fails, so this holds for each row.
    ASSERT_TRUE(library.ok()) << c.label;
    if (c.showIndexRejects) {
      EXPECT_EQ(library.json().begin().key(), "error") << c.label;
      EXPECT_EQ(library.json().at("error").get<std::string>().rfind(c.library, 0), 0u) << c.label;
      EXPECT_EQ(library.json().at("success"), false) << c.label;
    } else {
      // Comparing the dumped text pins key order and escaping as well as the values.
      EXPECT_EQ(library.json().dump(), c.library) << c.label;
    }
    // The default for a missing file must only be answered, not stored, so the path has to be
    // absent afterwards too.
    EXPECT_EQ(fs::exists(file), c.entry != Entry::Missing) << c.label << ": a reader wrote something";
  }
}

struct WriteCase {
  const char* label;
  const char* target;          // relative to the temporary folder
  // When it equals `target` it is no obstacle but the old document that the write must replace.
  const char* blockingFile;    // a regular file put in the way, or nullptr
  const char* blockingFolder;  // a folder put in the way, or nullptr
  std::string showIndexError;  // start of the text; empty when the write succeeds
  std::string libraryError;
};

TEST(DocumentWriters, WriteWholeDocumentsOrReportTheFailingStep) {
  // The last two rows separate the two steps. With `shows` a regular file, the parent folder
  // cannot be made. With `shows/index.json` itself a folder, the parent exists and only the write
  // can fail.
  const std::vector<WriteCase> cases = {
      {"new folders", "a/b/c/index.json", nullptr, nullptr, "", ""},
      {"replacing a document", "index.json", "index.json", nullptr, "", ""},
      {"a file where a folder should be", "shows/index.json", "shows", nullptr,
       "Failed to create directory: ", "Failed to create directory: "},
      {"a folder where a file should be", "shows/index.json", nullptr, "shows/index.json",
       "Failed to write show index: ", "Failed to write library: "},
  };
  for (const auto& c : cases) {
    // Each writer gets its own folder; otherwise the second would find the first one's output.
    for (const bool library : {false, true}) {
      TempFolder temp;
      const fs::path file = temp.path() / c.target;
      if (c.blockingFile) writeAll(temp.path() / c.blockingFile, "old");
      if (c.blockingFolder) fs::create_directories(temp.path() / c.blockingFolder);
      // Taken after the obstacles are in place, so a failed write can be compared with exactly
      // this state.
      const auto before = entries(temp.path());
      const std::string content = "{\n  \"shows\": []\n}";

      const Answer answer =
          library ? runCommand(kFiles, "write_user_library", {{"path", file.string()}, {"content", content}})
                  : runCommand(kFiles, "write_show_index", {{"indexPath", file.string()}, {"content", content}});
      const std::string& expectedError = library ? c.libraryError : c.showIndexError;
      const std::string label = std::string(c.label) + (library ? " (library)" : " (show index)");

      if (expectedError.empty()) {
        ASSERT_TRUE(answer.ok()) << label << ": " << answer.errorText();
        EXPECT_EQ(answer.json().dump(), library ? R"({"success":true})" : "null") << label;
        EXPECT_EQ(readAll(file), content) << label;
        // The target must be alone in its folder: a temporary file left by the write would show up
        // as a second name.
        EXPECT_EQ(entries(file.parent_path()), std::vector<std::string>{file.filename().string()}) << label;
        continue;
      }
      // A missing `error` key gives an empty string here, which then fails the prefix check below
      // instead of throwing.
      const std::string error = library ? answer.json().value("error", "") : answer.errorText();
      EXPECT_EQ(error.rfind(expectedError, 0), 0u) << label << ": " << error;
      if (library) {
        EXPECT_EQ(answer.json().dump(), Json({{"error", error}, {"success", false}}).dump()) << label;
      }
      // In a failing row the library writer still answers ok, while the index writer must reject.
      EXPECT_EQ(answer.ok(), library) << label;
      EXPECT_EQ(entries(temp.path()), before) << label << ": something was left behind";
    }
  }
}

// The two conditional writers: what a missing file counts as holding, and how a refusal reads.
struct ConditionalWriter {
  const char* command;
  const char* pathKey;
  // For the index this is the same text `read_show_index` answers for a missing file, so a caller
  // can hand back what it read. For the library it is the empty string, although its reader
  // answers null.
  std::string ofMissingFile;
  std::string refusal;
  bool rejects;  // else answers `DocumentWriteResult`
};

const ConditionalWriter kConditionalWriters[] = {
    {"write_show_index", "indexPath", R"({"shows":[],"lastUpdate":0})",
     "Failed to write show index: the index changed since it was read", true},
    {"write_user_library", "path", "", "Failed to write library: the library changed since it was read", false},
};

// The failure text of a conditional write, or empty when it was written.
std::string writeFailure(const ConditionalWriter& writer, const Answer& answer) {
  if (writer.rejects) return answer.ok() ? "" : answer.errorText();
  // An `EXPECT`, because a fatal `ASSERT` can only be used in a function returning void.
  EXPECT_TRUE(answer.ok()) << writer.command << " never rejects";
  return answer.json().value("error", "");
}

Json conditionalArgs(const ConditionalWriter& writer, const fs::path& file,
                     const std::optional<std::string>& expected) {
  Json args = {{writer.pathKey, file.string()}, {"content", "NEW"}};
  // Without an expectation the key is left out entirely, which is the unconditional write.
  if (expected) args["expectedContent"] = *expected;
  return args;
}

// With `expectedContent` a document is written only while the file still holds what its
// caller read, so a record another window added in between is never written over.
TEST(ConditionalWrites, WriteOnlyOverTheDocumentTheCallerRead) {
  for (const auto& writer : kConditionalWriters) {
    // Built anew for each writer because two rows use its `ofMissingFile`. For the library, an
    // empty file and a missing one both match an empty expectation.
    const struct {
      const char* label;
      std::optional<std::string> onDisk;  // nullopt: no file
      std::optional<std::string> expected;
      bool written;
    } cases[] = {
        {"the text that was read", "A", "A", true},
        {"a text changed since", "B", "A", false},
        {"no file, read as missing", std::nullopt, writer.ofMissingFile, true},
        {"a file made since it was read as missing", "A", writer.ofMissingFile, false},
        {"no file where one was read", std::nullopt, "A", false},
        {"an empty file", "", "", true},
        {"no expectation", "B", std::nullopt, true},
    };
    for (const auto& c : cases) {
      const std::string label = std::string(writer.command) + ": " + c.label;
      TempFolder temp;
      const fs::path file = temp.path() / "shows" / "index.json";
      // Without a file the `shows` folder is not made here either, so the written row with no file
      // also covers creating it.
      if (c.onDisk) writeAll(file, *c.onDisk);
      const Answer answer = runCommand(kFiles, writer.command, conditionalArgs(writer, file, c.expected));
      EXPECT_EQ(writeFailure(writer, answer), c.written ? "" : writer.refusal) << label;
      EXPECT_EQ(fs::exists(file) ? readAll(file) : "<none>", c.written ? "NEW" : c.onDisk.value_or("<none>")) << label;
      EXPECT_EQ(entries(file.parent_path()).size(), fs::exists(file) ? 1u : 0u) << label << ": no temporary left";
    }
  }
}

// The check and the write happen under the folder's lock, which every running program takes:
// a write waits for another program's turn and then sees what that turn wrote.
TEST(ConditionalWrites, WaitForTheFolderLockAndCheckWhatItsHolderWrote) {
  for (const auto& writer : kConditionalWriters) {
    TempFolder temp;
    const fs::path file = temp.path() / "index.json";
    writeAll(file, "A");
    // Optional so that the lock can be released at a chosen moment, before the scope ends.
    std::optional<FolderLock> otherProgram;
    otherProgram.emplace(temp.path());
    ASSERT_TRUE(otherProgram->held());
    // `std::launch::async` forces a thread of its own; a deferred call would not start until
    // `get()` and would prove nothing about waiting.
    auto write = std::async(std::launch::async,
                            [&] { return runCommand(kFiles, writer.command, conditionalArgs(writer, file, "A")); });
    // Not fatal on purpose: returning here would destroy `write` first, and its destructor waits
    // for a command that may itself be waiting for the lock still held.
    EXPECT_EQ(write.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << writer.command << " waits for the lock";
    // Changed while the lock is held and after the command was started with "A". A command that
    // compared before taking the lock would have seen "A" and written over "B".
    writeAll(file, "B");
    otherProgram.reset();
    EXPECT_EQ(writeFailure(writer, write.get()), writer.refusal);
    EXPECT_EQ(readAll(file), "B") << writer.command;
  }
}

TEST(CheckFileExists, FollowsLinksAndAcceptsFilesAndFolders) {
  TempFolder temp;
  writeAll(temp.path() / "file", "x");
  fs::create_directory(temp.path() / "folder");
  fs::create_symlink(temp.path() / "file", temp.path() / "link");
  // Creating a link does not need its target to exist, so this one points at nothing.
  fs::create_symlink(temp.path() / "gone", temp.path() / "dangling");
  // `file/below` goes through a regular file; it must be answered as not existing, not as a
  // failure.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"file", true}, {"folder", true}, {"link", true}, {"dangling", false}, {"missing", false}, {"file/below", false},
  };
  for (const auto& [name, exists] : cases) {
    const Answer answer = runCommand(kFiles, "check_file_exists", {{"path", (temp.path() / name).string()}});
    EXPECT_EQ(answer.json().dump(), Json({{"exists", exists}}).dump()) << name;
  }
}

// A stand-in "xdg-open" on PATH that writes its argument count and arguments to an
// inherited pipe; reading the pipe to its end waits for every opener that was started.
class FakeOpener {
 public:
  FakeOpener() {
    // The count comes first, so a URL split into two arguments would print 2. PATH will hold only
    // this folder, hence the absolute shell path and a script that uses nothing but `printf`.
    writeAll(bin_.path() / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >&\"$KALVERIN_OPENER_FD\"\n");
    fs::permissions(bin_.path() / "xdg-open", fs::perms::owner_all);
    // Plain `pipe` leaves close-on-exec unset, so a started script can inherit the write end under
    // the number passed in the environment.
    if (::pipe(fds_) != 0) throw std::runtime_error("pipe failed");
    // Copied into a string before `setenv` replaces the value that `getenv` points to.
    savedPath_ = std::getenv("PATH");
    ::setenv("PATH", bin_.path().c_str(), 1);
    ::setenv("KALVERIN_OPENER_FD", std::to_string(fds_[1]).c_str(), 1);
  }
  ~FakeOpener() {
    ::setenv("PATH", savedPath_.c_str(), 1);
    ::unsetenv("KALVERIN_OPENER_FD");
    // `output()` may have closed this end already; closing the number again could hit an unrelated
    // descriptor that reused it.
    if (fds_[1] >= 0) ::close(fds_[1]);
    ::close(fds_[0]);
  }
  // Everything the started openers wrote.
  std::string output() {
    ::close(fds_[1]);
    // This process is a writer too, so its end had to be closed before reading, or the end of the
    // pipe would never come. That makes `output()` usable once per object.
    fds_[1] = -1;
    std::string out;
    char buffer[256];
    for (ssize_t got; (got = ::read(fds_[0], buffer, sizeof buffer)) > 0;) out.append(buffer, got);
    return out;
  }
  void removeFromPath() { ::setenv("PATH", "/nonexistent", 1); }

 private:
  TempFolder bin_;
  int fds_[2] = {-1, -1};
  std::string savedPath_;
};

void expectOpened(const std::vector<std::pair<std::string, bool>>& cases) {
  for (const auto& [url, opened] : cases) {
    // A new opener for each URL, as its pipe can be drained only once.
    FakeOpener opener;
    const Answer answer = runCommand(kFiles, "open_external_url", {{"url", url}});
    EXPECT_EQ(answer.ok(), opened) << url << ": " << answer.errorText();
    if (opened) {
      EXPECT_TRUE(answer.json().is_null()) << url;
    } else {
      EXPECT_FALSE(answer.errorText().empty()) << url;
    }
    // An accepted URL must arrive as one unchanged argument, so `$(id)` stays literal text. A
    // refused one must leave the pipe empty, which shows that nothing was started.
    EXPECT_EQ(opener.output(), opened ? "1\n" + url + "\n" : "") << url;
  }
}

// The table here, then the one that the page's rule is tested against too.
TEST(OpenExternalUrl, PassesOnlyWebMailAndPhoneLinksToTheOpener) {
  // Refusals cover whitespace, control characters and bytes that are not UTF-8, while an encoded é
  // passes. Mail header names are compared after percent-decoding: `%61ttach` becomes `attach` and
  // is refused like the plain spelling.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://example.org/a?x=1&y=$(id)", true},
      {"HTTP://example.org", true},
      {"https://example.org/caf\xC3\xA9", true},
      {"mailto:someone@example.org", true},
      {"mailto:someone@example.org?subject=Rig%20notes&cc=lx@example.org&body=Hello&", true},
      {"MAILTO:someone@example.org?SUBJECT=Rig", true},
      {"tel:+441234567", true},
      {"https://example.org/a b", false},
      {"https://example.org/a\nb", false},
      {"https://example.org/\tb", false},
      {"https://example.org/\x7F", false},
      {"https://example.org/\xC2\x85", false},
      {"https://example.org/\xE2\x80\xA8", false},
      {"https://example.org/\xE3\x80\x80", false},
      {"https://example.org/\xFF", false},
      {"mailto:x@y?attach=/etc/passwd", false},
      {"mailto:x@y?subject=Hi&attachment=/etc/passwd", false},
      {"mailto:x@y?%61ttach=/etc/passwd", false},
      {"mailto:x@y?to=z@y", false},
      {"mailto:x@y?%zz=1", false},
      {"tel:+44 1234567", false},
      {"file:///etc/passwd", false},
      {"data:text/html,<b>x</b>", false},
      {"-https://example.org", false},
      {"--help", false},
      {"https://", false},
      {"javascript:alert(1)", false},
      {"example.org", false},
      {"", false},
  };
  expectOpened(cases);
  expectOpened(testing::openableUrlCases());
}

TEST(OpenExternalUrl, RejectsWhenTheOpenerIsNotInstalled) {
  FakeOpener opener;
  // The folder named here does not exist, so the lookup finds no opener; the destructor still
  // restores the saved PATH.
  opener.removeFromPath();
  const Answer answer = runCommand(kFiles, "open_external_url", {{"url", "https://example.org"}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.errorText().rfind("Failed to open URL: ", 0), 0u) << answer.errorText();
}

}  // namespace
}  // namespace kalverin
