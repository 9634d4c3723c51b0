/*
 * Registers the file operations and carries them out with system calls. Each handler reads its
 * arguments, has the scope turn the given path into a resolved one, and passes the resulting Place
 * to a helper that does the work. Failures travel back as results and become error answers, worded
 * with the path as the page gave it. The two write handlers also report their resolved path to the
 * exports record, but only after a successful write.
 */
#include "shell/fs_plugin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include "commands/file_io.h"
#include "commands/file_version.h"
#include "commands/utf8.h"
#include "files/file_bytes.h"
#include "files/file_placement.h"
#include "shell/plugin_args.h"
#include "text/system_failure.h"

namespace kalverin {

namespace fs = std::filesystem;

namespace {

// Keeps both forms of one path: `given` goes into messages, while `real`, the path the scope
// admitted, is the one used for file access.
struct Place {
  std::string given;
  fs::path real;
};

Failure failed(const std::string& phrase, const std::string& reason) { return {phrase + ": " + reason, std::nullopt}; }

Failure failed(const std::string& phrase, const Failure& failure) { return failed(phrase, failure.detail); }

// Every handler gets its paths here, so no file is touched before the scope has admitted it. A
// missing or unusable argument fails first, then a path the scope refuses. Removing and renaming
// pass Resolve::Entry; the other operations use Resolve::Target.
Result<Place> place(const ScopeSet& scope, const OpArgs& args, const char* key, Resolve mode = Resolve::Target) {
  Result<std::string> given = args.path(key);
  if (!given) return given.failure();
  auto real = scope.admit(*given, mode);
  if (!real) return Failure{pathNotAllowed(*given), std::nullopt};
  return Place{std::move(*given), std::move(*real)};
}

// Creates or empties the file (or, appending, goes to its end) and writes it with `put`.
// Not O_APPEND: the kernel's copy of sealed bytes refuses it.
template <class Put>
Result<void> writeFileWith(const Place& file, Put&& put, bool append = false) {
  // The process umask narrows the mode 0666 of a newly created file: with umask 022 it becomes
  // 0644. An existing file keeps its mode.
  Descriptor fd(::open(file.real.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? 0 : O_TRUNC), 0666));
  Result<void> written = fd.get() < 0 ? lastSystemFailure() : Result<void>();
  // A new descriptor starts at offset 0, so appending has to move it first: on a 10-byte file,
  // writing begins at offset 10.
  if (written && append && ::lseek(fd.get(), 0, SEEK_END) < 0) written = lastSystemFailure();
  if (written) written = put(fd.get());
  // The descriptor is closed whether or not the write worked, since a close can report a late
  // write error. That error counts only if nothing failed before it, so the first failure is the
  // one reported.
  if (auto closed = fd.close(); written) written = closed;
  if (!written) return failed("Failed to write file " + file.given, written.failure());
  return {};
}

Result<std::string> readFile(const Place& file) {
  Result<std::string> bytes = readWholeFile(file.real);
  if (!bytes) return failed("Failed to read file " + file.given, bytes.failure());
  return bytes;
}

Result<Json> readDir(const Place& folder) {
  std::error_code error;
  // With an error code instead of exceptions, a folder that can't be opened skips the loop and is
  // reported below it. An error while advancing ends the loop the same way, so a partial list is
  // never answered.
  fs::directory_iterator it(folder.real, error);
  std::vector<Json> entries;
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().native();
    // One such name fails the whole listing rather than being left out of it.
    if (!isValidUtf8(name)) return failed("Failed to read directory " + folder.given, "a file name is not valid UTF-8");
    // The type is that of the entry itself, not of what it points to: a link to a folder has
    // isSymlink true and isDirectory false. A socket or pipe has all three false.
    const fs::file_type type = it->symlink_status().type();
    entries.push_back(Json{{"name", name},
                           {"isFile", type == fs::file_type::regular},
                           {"isDirectory", type == fs::file_type::directory},
                           {"isSymlink", type == fs::file_type::symlink}});
  }
  if (error) return failed("Failed to read directory " + folder.given, error.message());
  // The file system gives entries in no particular order. Sorting compares bytes, so "B" comes
  // before "a".
  std::sort(entries.begin(), entries.end(),
            [](const Json& a, const Json& b) { return a["name"].get<std::string>() < b["name"].get<std::string>(); });
  return Json(std::move(entries));
}

// The version only when asked for: telling it reads the whole file.
Result<Json> statFile(const Place& file, bool withVersion) {
  const std::string phrase = "Failed to get file info " + file.given;
  struct stat info;
  if (::stat(file.real.c_str(), &info) != 0) return failed(phrase, lastSystemFailure());
  // Whole milliseconds since the epoch, with the rest cut off: 5 s and 7,900,000 ns give 5007.
  const auto mtime = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
  Json answer{{"isFile", S_ISREG(info.st_mode)},
              {"isDirectory", S_ISDIR(info.st_mode)},
              {"isSymlink", false},  // the resolved path is never a link
              {"size", static_cast<std::uint64_t>(info.st_size)},
              {"mtime", mtime}};
  if (withVersion) {
    // Without O_NONBLOCK, opening a named pipe that has no writer would block the file thread and
    // hold up the operations behind it.
    const Descriptor fd(::open(file.real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return failed(phrase, lastSystemFailure());
    Result<std::string> version = readFileVersion(fd.get());
    if (!version) return failed(phrase, version.failure());
    answer["version"] = std::move(*version);
  }
  return answer;
}

// The bytes with the version of exactly those bytes.
Answer readBytesWithVersion(const Place& file) {
  const std::string phrase = "Failed to read file " + file.given;
  Result<VersionedBytes> read = readVersioned(file.real);
  if (!read) return Answer::error(failed(phrase, read.failure()));
  // The bytes come from the same read that produced the version. Reading the file a second time
  // could pair the version with newer contents.
  Result<SealedBytes> bytes = SealedBytes::copyOf(read->bytes);
  if (!bytes) return Answer::error(failed(phrase, bytes.failure()));
  return Answer::withBytes(Json{{"data", nullptr}, {"version", std::move(read->version)}}, "data", std::move(*bytes));
}

Result<void> makeDir(const Place& folder, bool recursive) {
  std::error_code error;
  const bool made = recursive ? fs::create_directories(folder.real, error) : fs::create_directory(folder.real, error);
  if (error) return failed("Failed to create directory " + folder.given, error.message());
  // Neither call sets an error when the folder already exists; they only return false. That is
  // success for a recursive call, while a plain one is turned into an EEXIST failure here.
  if (!made && !recursive) return failed("Failed to create directory " + folder.given, systemFailure(EEXIST));
  return {};
}

Result<void> removeEntry(const Place& entry, bool recursive) {
  struct stat info;
  // The library's remove calls treat a missing entry as no error, so this check is what makes it a
  // failure. lstat looks at the link itself, so a link whose target is gone can still be removed.
  if (::lstat(entry.real.c_str(), &info) != 0) return failed("Failed to remove " + entry.given, lastSystemFailure());
  std::error_code error;
  if (recursive) {
    // Deletes a folder with its contents; links met on the way are removed without following them.
    fs::remove_all(entry.real, error);
  } else {
    // Takes a file, a link or an empty folder; a folder with entries in it fails.
    fs::remove(entry.real, error);
  }
  if (error) return failed("Failed to remove " + entry.given, error.message());
  return {};
}

// With `expectedVersion`, only over a target that is missing or still at that version.
Result<void> renameEntry(const Place& from, const Place& to, const std::optional<std::string>& expectedVersion) {
  const Result<void> renamed =
      expectedVersion ? renameIfUnchanged(from.real, to.real, *expectedVersion) : placeFile(from.real, to.real);
  if (!renamed) return failed("Failed to rename " + from.given + " to " + to.given, renamed.failure());
  return {};
}

// Acts on the entry at "path" with the call's "recursive" flag.
template <class Act>
Answer onEntry(const ScopeSet& scope, const OpArgs& args, Resolve mode, Act act) {
  // The path is settled before the flag is read, so a refused path is reported even if "recursive"
  // is also wrong. A call without the flag counts as not recursive.
  const Result<Place> entry = place(scope, args, "path", mode);
  if (!entry) return Answer::error(entry.failure());
  const Result<bool> recursive = args.flag("recursive", false);
  return recursive ? Answer::of(act(*entry, *recursive)) : Answer::error(recursive.failure());
}

}  // namespace

std::string pathNotAllowed(const std::string& path) { return "Path not allowed: " + path; }

void addFsOperations(PluginRouter& router, const ScopeSet& scope, ExportsFolder& exports) {
  // The registered function outlives this call, so it holds its own copies of `name` and `run`.
  // `scope` stays a reference to the caller's object, which is why that object must outlive the
  // router.
  const auto op = [&router, &scope](const std::string& name, auto run) {
    router.addOnFileThread(name, [name, run, &scope](const OpCall& call) -> Answer {
      return run(scope, OpArgs(call.args, name, call.bytes));
    });
  };
  op("fs.read_text_file", [](const ScopeSet& scope, const OpArgs& args) {
    const Result<Place> file = place(scope, args, "path");
    if (!file) return Answer::error(file.failure());
    Result<std::string> text = readFile(*file);
    if (!text) return Answer::error(text.failure());
    // The whole file is checked before answering, so a single invalid byte sequence rejects the
    // read instead of yielding altered text.
    if (!isValidUtf8(*text)) return Answer::error(failed("Failed to read file " + file->given, "the file is not valid UTF-8"));
    return Answer::value(std::move(*text));
  });
  op("fs.write_text_file", [&exports](const ScopeSet& scope, const OpArgs& args) {
    // Read before the file is opened, because opening empties it: a call without usable contents
    // leaves the old file as it was.
    const Result<std::string> contents = args.text("contents");
    if (!contents) return Answer::error(contents.failure());
    const Result<Place> file = place(scope, args, "path");
    if (!file) return Answer::error(file.failure());
    const Result<void> written = writeFileWith(*file, [&contents](int fd) { return writeAll(fd, *contents); });
    // Called for every successful write; the record itself drops paths outside the exports folder.
    // It is given the resolved path, the form it later compares.
    if (written) exports.noteWritten(file->real);
    return Answer::of(written);
  });
  op("fs.read_file", [](const ScopeSet& scope, const OpArgs& args) {
    const Result<Place> file = place(scope, args, "path");
    if (!file) return Answer::error(file.failure());
    const Result<bool> withVersion = args.flag("version", false);
    if (!withVersion) return Answer::error(withVersion.failure());
    if (*withVersion) return readBytesWithVersion(*file);
    Result<SealedBytes> bytes = readFileSealed(file->real);
    if (!bytes) return Answer::error(failed("Failed to read file " + file->given, bytes.failure()));
    return Answer::withBytes(nullptr, "", std::move(*bytes));
  });
  op("fs.write_file", [&exports](const ScopeSet& scope, const OpArgs& args) {
    const Result<Place> file = place(scope, args, "path");
    if (!file) return Answer::error(file.failure());
    const Result<SealedBytes> bytes = args.bytes("data");
    if (!bytes) return Answer::error(bytes.failure());
    // As with the data, a bad flag has to be caught before opening, which would already create or
    // empty the file.
    const Result<bool> append = args.flag("append", false);
    if (!append) return Answer::error(append.failure());
    const Result<void> written = writeFileWith(*file, [&bytes](int fd) { return bytes->writeTo(fd); }, *append);
    if (written) exports.noteWritten(file->real);
    return Answer::of(written);
  });
  op("fs.read_dir", [](const ScopeSet& scope, const OpArgs& args) {
    const Result<Place> folder = place(scope, args, "path");
    return folder ? Answer::of(readDir(*folder)) : Answer::error(folder.failure());
  });
  op("fs.stat", [](const ScopeSet& scope, const OpArgs& args) {
    const Result<Place> file = place(scope, args, "path");
    if (!file) return Answer::error(file.failure());
    const Result<bool> withVersion = args.flag("version", false);
    return withVersion ? Answer::of(statFile(*file, *withVersion)) : Answer::error(withVersion.failure());
  });
  op("fs.exists", [](const ScopeSet& scope, const OpArgs& args) {
    const Result<Place> entry = place(scope, args, "path");
    if (!entry) return Answer::error(entry.failure());
    struct stat info;
    // Any stat failure answers false, not only a missing entry. A path outside the scope is an
    // error instead, so the page can tell the two apart.
    return Answer::value(::stat(entry->real.c_str(), &info) == 0);
  });
  op("fs.mkdir",
     [](const ScopeSet& scope, const OpArgs& args) { return onEntry(scope, args, Resolve::Target, makeDir); });
  op("fs.remove",
     [](const ScopeSet& scope, const OpArgs& args) { return onEntry(scope, args, Resolve::Entry, removeEntry); });
  op("fs.rename", [](const ScopeSet& scope, const OpArgs& args) {
    const Result<Place> from = place(scope, args, "oldPath", Resolve::Entry);
    if (!from) return Answer::error(from.failure());
    // Both ends must be admitted, so a rename can neither take a file from outside the scope nor
    // put one there.
    const Result<Place> to = place(scope, args, "newPath", Resolve::Entry);
    if (!to) return Answer::error(to.failure());
    // Left out, it comes back as an empty optional and the rename does not compare versions; a
    // value of the wrong kind is a failure.
    const Result<std::optional<std::string>> expectedVersion = args.optionalText("expectedVersion");
    if (!expectedVersion) return Answer::error(expectedVersion.failure());
    return Answer::of(renameEntry(*from, *to, *expectedVersion));
  });
}

}  // namespace kalverin
