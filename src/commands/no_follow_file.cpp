/*
 * Opens the path with O_NOFOLLOW, writes the bytes in a loop and closes, where a failed write or
 * close unlinks the path if a regular file was opened, then throws.
 */
#include "commands/no_follow_file.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalverin {

namespace {

[[noreturn]] void throwErrno(int error) { throw std::system_error(error, std::generic_category()); }

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) throwErrno(errno);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void writeFileNoFollow(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) throwErrno(errno);
  struct stat info {};
  // Asked of the open descriptor before writing, so that a failure does not unlink a device or
  // pipe.
  bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  try {
    writeAll(fd, bytes);
  } catch (const std::system_error&) {
    ::close(fd);
    if (regular) ::unlink(path.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    // Saved first, because unlink may overwrite errno.
    int error = errno;
    if (regular) ::unlink(path.c_str());
    throwErrno(error);
  }
}

}  // namespace kalverin
