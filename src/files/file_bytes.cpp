#include "mvr/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kalverin::mvr {

std::optional<std::string> readWholeFile(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string bytes;
  if (fd >= 0) {
    char chunk[1 << 16];
    while (true) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got == 0) {
        ::close(fd);
        return bytes;
      }
      if (got < 0 && errno != EINTR) break;
      if (got > 0) bytes.append(chunk, static_cast<std::size_t>(got));
    }
    const int readError = errno;
    ::close(fd);
    errno = readError;
  }
  if (error != nullptr) *error = std::strerror(errno);
  return std::nullopt;
}

bool writeAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(fd, bytes + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

Descriptor::~Descriptor() { close(); }

bool Descriptor::close() {
  if (fd_ < 0) return true;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  return closed;
}

Descriptor openForReading(const std::string& path, std::string* error) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (file.get() >= 0 && ::fstat(file.get(), &status) == 0 && S_ISDIR(status.st_mode)) {
    file.close();
    errno = EISDIR;
  }
  if (file.get() < 0 && error != nullptr) *error = std::strerror(errno);
  return file;
}

bool copyAll(int from, int to) {
  while (true) {
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
    if (copied == 0) return true;
    if (copied > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    break;
  }
  char chunk[1 << 16];
  while (true) {
    const ssize_t got = ::read(from, chunk, sizeof chunk);
    if (got == 0) return true;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || !writeAll(to, chunk, static_cast<std::size_t>(got))) return false;
  }
}

}  // namespace kalverin::mvr
