/*
 * Wraps POSIX open, read, write and close so that failures come back as Result values, while
 * Descriptor closes what was opened on every way out.
 */
#include "files/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/system_failure.h"

namespace kalverin {

Descriptor::~Descriptor() { (void)close(); }

Result<void> Descriptor::close() {
  if (fd_ < 0) return {};
  // The member becomes -1 before the close, so a second call or the destructor does not close the
  // same number again, even after a failure.
  const bool closed = ::close(std::exchange(fd_, -1)) == 0;
  if (!closed) return lastSystemFailure();
  return {};
}

Result<void> writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return lastSystemFailure();
    // Without this a write that makes no progress would repeat forever.
    if (written == 0) return systemFailure(EIO);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Result<std::string> readWholeFile(const std::filesystem::path& path) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return lastSystemFailure();
  std::string bytes;
  char chunk[1 << 16];
  while (true) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got == 0) return bytes;
    // An interrupted read falls through both tests and is tried again.
    if (got < 0 && errno != EINTR) return lastSystemFailure();
    if (got > 0) bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

Result<Descriptor> openForReading(const std::filesystem::path& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return lastSystemFailure();
  struct stat status {};
  // Opening a folder read-only succeeds, so it has to be detected here.
  if (::fstat(file.get(), &status) == 0 && S_ISDIR(status.st_mode)) return systemFailure(EISDIR);
  return file;
}

}  // namespace kalverin
