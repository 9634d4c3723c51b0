#include "shell/fs_plugin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "commands/file_io.h"
#include "commands/file_version.h"
#include "commands/utf8.h"
#include "files/file_placement.h"
#include "shell/plugin_args.h"

namespace kalverin {

namespace fs = std::filesystem;

namespace {

struct Place {
  std::string given;
  fs::path real;
};

[[noreturn]] void fail(const std::string& phrase, const std::string& reason) { throw OpError(phrase + ": " + reason); }

std::string systemText(int error) { return std::strerror(error); }

Place place(const ScopeSet& scope, const OpArgs& args, const char* key, Resolve mode = Resolve::Target) {
  Place place{args.path(key), {}};
  auto real = scope.admit(place.given, mode);
  if (!real) throw OpError(pathNotAllowed(place.given));
  place.real = std::move(*real);
  return place;
}

// Creates or empties the file (or, appending, goes to its end) and writes it with `put`,
// which answers 0 or an errno. Not O_APPEND: the kernel's copy of sealed bytes refuses it.
template <class Put>
void writeFileWith(const Place& file, Put&& put, bool append = false) {
  const int fd = ::open(file.real.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? 0 : O_TRUNC), 0666);
  int error = fd < 0 ? errno : append && ::lseek(fd, 0, SEEK_END) < 0 ? errno : put(fd);
  if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
  if (error) fail("Failed to write file " + file.given, systemText(error));
}

std::string readFile(const Place& file) {
  std::string bytes;
  if (auto error = readFileBytes(file.real, bytes)) fail("Failed to read file " + file.given, error.message());
  return bytes;
}

Json readDir(const Place& folder) {
  std::error_code error;
  fs::directory_iterator it(folder.real, error);
  std::vector<Json> entries;
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().native();
    if (!isValidUtf8(name)) fail("Failed to read directory " + folder.given, "a file name is not valid UTF-8");
    const fs::file_type type = it->symlink_status().type();
    entries.push_back(Json{{"name", name},
                           {"isFile", type == fs::file_type::regular},
                           {"isDirectory", type == fs::file_type::directory},
                           {"isSymlink", type == fs::file_type::symlink}});
  }
  if (error) fail("Failed to read directory " + folder.given, error.message());
  std::sort(entries.begin(), entries.end(),
            [](const Json& a, const Json& b) { return a["name"].get<std::string>() < b["name"].get<std::string>(); });
  return Json(std::move(entries));
}

// The version only when asked for: telling it reads the whole file.
Json statFile(const Place& file, bool withVersion) {
  const std::string phrase = "Failed to get file info " + file.given;
  struct stat info;
  if (::stat(file.real.c_str(), &info) != 0) fail(phrase, systemText(errno));
  const auto mtime = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
  Json answer{{"isFile", S_ISREG(info.st_mode)},
              {"isDirectory", S_ISDIR(info.st_mode)},
              {"isSymlink", false},  // the resolved path is never a link
              {"size", static_cast<std::uint64_t>(info.st_size)},
              {"mtime", mtime}};
  if (withVersion) {
    const int fd = ::open(file.real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) fail(phrase, systemText(errno));
    std::string version;
    const std::string error = readFileVersion(fd, version);
    ::close(fd);
    if (!error.empty()) fail(phrase, error);
    answer["version"] = version;
  }
  return answer;
}

// The bytes with the version of exactly those bytes.
Answer readBytesWithVersion(const Place& file) {
  std::string bytes, version;
  if (auto error = readVersioned(file.real, bytes, version); !error.empty()) fail("Failed to read file " + file.given, error);
  return Answer::withBytes(Json{{"data", nullptr}, {"version", std::move(version)}}, "data", SealedBytes::copyOf(bytes));
}

void makeDir(const Place& folder, bool recursive) {
  std::error_code error;
  const bool made = recursive ? fs::create_directories(folder.real, error) : fs::create_directory(folder.real, error);
  if (!error && !made && !recursive) error = std::make_error_code(std::errc::file_exists);
  if (error) fail("Failed to create directory " + folder.given, error.message());
}

void removeEntry(const Place& entry, bool recursive) {
  struct stat info;
  if (::lstat(entry.real.c_str(), &info) != 0) fail("Failed to remove " + entry.given, systemText(errno));
  std::error_code error;
  if (recursive) {
    fs::remove_all(entry.real, error);
  } else {
    fs::remove(entry.real, error);
  }
  if (error) fail("Failed to remove " + entry.given, error.message());
}

// With `expectedVersion`, only over a target that is missing or still at that version.
void renameEntry(const Place& from, const Place& to, const std::optional<std::string>& expectedVersion) {
  const std::string phrase = "Failed to rename " + from.given + " to " + to.given;
  if (expectedVersion) {
    if (auto reason = renameIfUnchanged(from.real, to.real, *expectedVersion); !reason.empty()) fail(phrase, reason);
    return;
  }
  if (auto error = placeFile(from.real, to.real)) fail(phrase, error.message());
}

}  // namespace

std::string pathNotAllowed(const std::string& path) { return "Path not allowed: " + path; }

void addFsOperations(PluginRouter& router, const ScopeSet& scope, ExportsFolder& exports) {
  const auto op = [&router, &scope](const std::string& name, auto run) {
    router.addOnFileThread(name, [name, run, &scope](const OpCall& call) -> Answer {
      return run(scope, OpArgs(call.args, name, call.bytes));
    });
  };
  const auto valueOp = [&op](const std::string& name, auto run) {
    op(name, [run](const ScopeSet& scope, const OpArgs& args) { return Answer::value(run(scope, args)); });
  };
  valueOp("fs.read_text_file", [](const ScopeSet& scope, const OpArgs& args) -> Json {
    const Place file = place(scope, args, "path");
    std::string text = readFile(file);
    if (!isValidUtf8(text)) fail("Failed to read file " + file.given, "the file is not valid UTF-8");
    return text;
  });
  valueOp("fs.write_text_file", [&exports](const ScopeSet& scope, const OpArgs& args) -> Json {
    const std::string contents = args.text("contents");
    const Place file = place(scope, args, "path");
    writeFileWith(file, [&contents](int fd) { return writeAll(fd, contents).value(); });
    exports.noteWritten(file.real);
    return nullptr;
  });
  op("fs.read_file", [](const ScopeSet& scope, const OpArgs& args) {
    const Place file = place(scope, args, "path");
    if (args.flag("version", false)) return readBytesWithVersion(file);
    std::optional<SealedBytes> bytes;
    if (auto error = readFileSealed(file.real, bytes)) fail("Failed to read file " + file.given, error.message());
    return Answer::withBytes(nullptr, "", std::move(*bytes));
  });
  valueOp("fs.write_file", [&exports](const ScopeSet& scope, const OpArgs& args) -> Json {
    const Place file = place(scope, args, "path");
    const SealedBytes bytes = args.bytes("data");
    writeFileWith(file, [&bytes](int fd) { return bytes.writeTo(fd).value(); }, args.flag("append", false));
    exports.noteWritten(file.real);
    return nullptr;
  });
  valueOp("fs.read_dir",
          [](const ScopeSet& scope, const OpArgs& args) -> Json { return readDir(place(scope, args, "path")); });
  valueOp("fs.stat", [](const ScopeSet& scope, const OpArgs& args) -> Json {
    return statFile(place(scope, args, "path"), args.flag("version", false));
  });
  valueOp("fs.exists", [](const ScopeSet& scope, const OpArgs& args) -> Json {
    struct stat info;
    return ::stat(place(scope, args, "path").real.c_str(), &info) == 0;
  });
  valueOp("fs.mkdir", [](const ScopeSet& scope, const OpArgs& args) -> Json {
    makeDir(place(scope, args, "path"), args.flag("recursive", false));
    return nullptr;
  });
  valueOp("fs.remove", [](const ScopeSet& scope, const OpArgs& args) -> Json {
    removeEntry(place(scope, args, "path", Resolve::Entry), args.flag("recursive", false));
    return nullptr;
  });
  valueOp("fs.rename", [](const ScopeSet& scope, const OpArgs& args) -> Json {
    renameEntry(place(scope, args, "oldPath", Resolve::Entry), place(scope, args, "newPath", Resolve::Entry),
                args.optionalText("expectedVersion"));
    return nullptr;
  });
}

}  // namespace kalverin
