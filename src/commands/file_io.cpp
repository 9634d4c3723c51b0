#include "commands/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "commands/utf8.h"
#include "files/file_placement.h"
#include "files/last_error.h"

namespace kalverin {
namespace {

// Makes temporary names unique within the process; never stored.
std::atomic<std::uint64_t> TMP_COUNTER{0};

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, reporting the failure that a destructor would lose.
  std::error_code close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? std::error_code{} : lastError();
  }

 private:
  int fd_;
};

}  // namespace

std::error_code writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return lastError();
    if (written == 0) return std::make_error_code(std::errc::io_error);
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

namespace {

// Reads `fd` to its end, handing each chunk to `sink`; stops at the first failure.
template <typename Sink>
std::error_code readChunks(int fd, Sink&& sink) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return lastError();
    if (got == 0) return {};
    if (auto error = sink(std::string_view(buffer, static_cast<std::size_t>(got)))) return error;
  }
}

std::error_code writeWhole(const std::filesystem::path& file, std::string_view data, const SealedBytes* more) {
  Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return lastError();
  if (auto error = writeAll(fd.get(), data)) return error;
  if (more) {
    if (auto error = more->writeTo(fd.get())) return error;
  }
  return fd.close();
}

}  // namespace

std::error_code makeFolders(const std::filesystem::path& folder) {
  if (folder.empty() || ::mkdir(folder.c_str(), 0777) == 0) return {};
  std::error_code error = lastError();
  const auto parent = folder.parent_path();
  if (error == std::errc::no_such_file_or_directory && !parent.empty() && parent != folder) {
    if (auto parentError = makeFolders(parent)) return parentError;
    if (::mkdir(folder.c_str(), 0777) == 0) return {};
    error = lastError();
  }
  std::error_code ignored;
  return std::filesystem::is_directory(folder, ignored) ? std::error_code{} : error;
}

std::error_code readFileBytes(const std::filesystem::path& file, std::string& bytes) {
  return readFileTo(file, [&](std::string_view chunk) {
    bytes.append(chunk);
    return std::error_code{};
  });
}

std::error_code readFileTo(const std::filesystem::path& file, const std::function<std::error_code(std::string_view)>& sink,
                           std::uint64_t offset) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return lastError();
  if (offset > 0 && ::lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0) return lastError();
  return readChunks(fd.get(), sink);
}

std::error_code readFileHead(const std::filesystem::path& file, std::size_t count, std::string& head) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return lastError();
  head.resize(count);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd.get(), head.data() + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return lastError();
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  head.resize(got);
  return {};
}

std::error_code readFileSealed(const std::filesystem::path& file, std::optional<SealedBytes>& bytes,
                               std::uint64_t offset) {
  try {
    SealedBytesWriter out;
    if (auto error = readFileTo(file, [&out](std::string_view chunk) { return out.append(chunk); }, offset)) {
      return error;
    }
    bytes = std::move(out).seal();
    return {};
  } catch (const std::system_error& error) {
    return error.code();
  }
}

TextRead readTextFile(const std::filesystem::path& file) {
  TextRead result;
  if (auto error = readFileBytes(file, result.content)) {
    result.content.clear();
    if (error == std::errc::no_such_file_or_directory)
      result.missing = true;
    else
      result.error = error.message();
  } else if (!isValidUtf8(result.content)) {
    result.content.clear();
    result.error = "stream did not contain valid UTF-8";
  }
  return result;
}

std::filesystem::path temporaryPathFor(const std::filesystem::path& target) {
  const std::uint64_t counter = TMP_COUNTER.fetch_add(1);
  const std::string name = replaceInvalidUtf8(target.filename().string()) + "." + std::to_string(::getpid()) + "-" +
                           std::to_string(counter) + ".tmp";
  return target.parent_path() / name;
}

std::error_code replaceFile(const std::filesystem::path& target, std::string_view data) {
  return replaceFileVia(target, temporaryPathFor(target), data);
}

std::error_code replaceFileVia(const std::filesystem::path& target, const std::filesystem::path& temporary,
                               std::string_view data, const SealedBytes* more) {
  std::error_code error = writeWhole(temporary, data, more);
  if (!error) error = placeFile(temporary, target);
  if (error) ::unlink(temporary.c_str());
  return error;
}

std::error_code copyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target) {
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return lastError();
  const std::filesystem::path temporary = temporaryPathFor(target);
  Fd out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (out.get() < 0) return lastError();
  std::error_code error = readChunks(in.get(), [&](std::string_view chunk) { return writeAll(out.get(), chunk); });
  if (auto closeError = out.close(); !error) error = closeError;
  if (!error) error = placeFile(temporary, target, Placement::KeepExisting);
  if (error) ::unlink(temporary.c_str());
  return error;
}

}  // namespace kalverin
