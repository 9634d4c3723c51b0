/*
 * Implements reading, replacing and copying files on POSIX descriptors, returning system errors as
 * failures. Writers fill a temporary file beside the target and hand it to `placeFile`, so the
 * target's name never shows a half-written file; when a step after creating it fails, the
 * temporary file is unlinked. `readChunks` is the shared loop that feeds both the sealed memory
 * file and the copy.
 */
#include "commands/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "commands/utf8.h"
#include "files/file_bytes.h"
#include "files/file_placement.h"
#include "text/system_failure.h"

namespace kalverin {
namespace {

// Makes temporary names unique within the process; never stored.
std::atomic<std::uint64_t> TMP_COUNTER{0};

// Reads `fd` to its end, handing each chunk to `sink`; stops at the first failure.
template <typename Sink>
Result<void> readChunks(int fd, Sink&& sink) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data came, so it is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return lastSystemFailure();
    if (got == 0) return {};
    if (auto taken = sink(std::string_view(buffer, static_cast<std::size_t>(got))); !taken) return taken;
  }
}

Result<void> writeWhole(const std::filesystem::path& file, std::string_view data, const SealedBytes* more) {
  Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return lastSystemFailure();
  if (auto written = writeAll(fd.get(), data); !written) return written;
  if (more)
    if (auto written = more->writeTo(fd.get()); !written) return written;
  // Closed explicitly so that a failure reported at close reaches the caller.
  return fd.close();
}

}  // namespace

// Tries the folder itself first and climbs only on ENOENT. For a/b/c where only a exists, c fails,
// the recursive call makes a/b, and c is tried again. An empty path, the parent of a bare file
// name, counts as done.
Result<void> makeFolders(const std::filesystem::path& folder) {
  if (folder.empty() || ::mkdir(folder.c_str(), 0777) == 0) return {};
  int error = errno;
  const auto parent = folder.parent_path();
  if (error == ENOENT && !parent.empty() && parent != folder) {
    if (auto made = makeFolders(parent); !made) return made;
    if (::mkdir(folder.c_str(), 0777) == 0) return {};
    error = errno;
  }
  // The folder may have existed already or been made meanwhile by another program; a plain file of
  // that name still fails, with the saved mkdir error.
  std::error_code ignored;
  if (std::filesystem::is_directory(folder, ignored)) return {};
  return systemFailure(error);
}

Result<std::string> readFileHead(const std::filesystem::path& file, std::size_t count) {
  const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return lastSystemFailure();
  std::string head(count, '\0');
  std::size_t got = 0;
  // One read may return less than asked, so it repeats until `count` bytes or the end. With
  // `count` 8 and a 5-byte file, the second read returns 0 and the text is cut to 5.
  while (got < count) {
    const ssize_t n = ::read(fd.get(), head.data() + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return lastSystemFailure();
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  head.resize(got);
  return head;
}

Result<SealedBytes> readFileSealed(const std::filesystem::path& file, std::uint64_t offset) {
  const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return lastSystemFailure();
  // Seeking past the end is no error: the first read then returns 0 and no bytes are appended.
  if (offset > 0 && ::lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0) return lastSystemFailure();
  Result<SealedBytesWriter> out = SealedBytesWriter::open();
  if (!out) return out.failure();
  if (auto read = readChunks(fd.get(), [&out](std::string_view chunk) { return out->append(chunk); }); !read)
    return read.failure();
  return std::move(*out).seal();
}

Result<std::string> readTextFile(const std::filesystem::path& file) {
  Result<std::string> text = readWholeFile(file);
  if (text && !isValidUtf8(*text)) return Failure{"stream did not contain valid UTF-8"};
  return text;
}

std::filesystem::path temporaryPathFor(const std::filesystem::path& target) {
  const std::uint64_t counter = TMP_COUNTER.fetch_add(1);
  // Process id and counter keep names apart between running programs and between calls: show.json
  // may give show.json.41-3.tmp. Staying in the target's folder keeps the rename within one
  // directory.
  const std::string name = replaceInvalidUtf8(target.filename().string()) + "." + std::to_string(::getpid()) + "-" +
                           std::to_string(counter) + ".tmp";
  return target.parent_path() / name;
}

Result<void> replaceFile(const std::filesystem::path& target, std::string_view data) {
  return replaceFileVia(target, temporaryPathFor(target), data);
}

Result<void> replaceFileVia(const std::filesystem::path& target, const std::filesystem::path& temporary,
                            std::string_view data, const SealedBytes* more) {
  Result<void> placed = writeWhole(temporary, data, more);
  if (placed) placed = placeFile(temporary, target);
  if (!placed) ::unlink(temporary.c_str());
  return placed;
}

Result<void> copyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target) {
  const Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return lastSystemFailure();
  const std::filesystem::path temporary = temporaryPathFor(target);
  Descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  // Returns without unlinking, because a file already at that name is not this call's to remove.
  if (out.get() < 0) return lastSystemFailure();
  Result<void> copied = readChunks(in.get(), [&](std::string_view chunk) { return writeAll(out.get(), chunk); });
  // Closes even after a failed copy, but the first failure is the one kept.
  if (auto closed = out.close(); copied) copied = closed;
  // The check for an existing target belongs to the placement, so a target that appears during the
  // copy is kept too.
  if (copied) copied = placeFile(temporary, target, Placement::KeepExisting);
  if (!copied) ::unlink(temporary.c_str());
  return copied;
}

}  // namespace kalverin
