#include "bridge/sealed_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kalverin {
namespace {

constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

std::system_error systemError(const char* what) { return {errno, std::generic_category(), what}; }

int newMemoryFile() {
  const int fd = ::memfd_create("kalverin-bytes", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) throw systemError("memfd_create");
  return fd;
}

}  // namespace

struct SealedBytes::File {
  File(int fd, std::size_t size) : fd(fd), size(size) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (mapped) ::munmap(mapped, size);
    ::close(fd);
  }
  int fd;
  std::size_t size;
  void* mapped = nullptr;
};

SealedBytes SealedBytes::copyOf(std::string_view bytes) {
  SealedBytesWriter writer;
  if (auto error = writer.append(bytes)) throw std::system_error(error, "write");
  return std::move(writer).seal();
}

std::optional<SealedBytes> SealedBytes::adopt(int fd) {
  struct stat info;
  const int seals = ::fcntl(fd, F_GET_SEALS);
  if (seals < 0 || (seals & kSeals) != kSeals || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  return SealedBytes(std::make_shared<File>(fd, static_cast<std::size_t>(info.st_size)));
}

std::size_t SealedBytes::size() const { return file_->size; }

int SealedBytes::fd() const { return file_->fd; }

std::string_view SealedBytes::view() const {
  if (file_->size == 0) return {};
  if (!file_->mapped) {
    // Sealed against shrinking, so the mapping never runs past the end of the file.
    void* mapped = ::mmap(nullptr, file_->size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file_->fd, 0);
    if (mapped == MAP_FAILED) throw systemError("mmap");
    file_->mapped = mapped;
  }
  return {static_cast<const char*>(file_->mapped), file_->size};
}

std::error_code SealedBytes::readInto(void* destination) const {
  auto* out = static_cast<char*>(destination);
  for (std::size_t done = 0; done < file_->size;) {
    const ssize_t got = ::pread(file_->fd, out + done, file_->size - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {errno, std::generic_category()};
    if (got == 0) return std::make_error_code(std::errc::io_error);
    done += static_cast<std::size_t>(got);
  }
  return {};
}

std::error_code SealedBytes::writeTo(int fd) const {
  off_t offset = 0;
  while (static_cast<std::size_t>(offset) < file_->size) {
    const ssize_t sent = ::sendfile(fd, file_->fd, &offset, file_->size - static_cast<std::size_t>(offset));
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return {errno, std::generic_category()};
    if (sent == 0) return std::make_error_code(std::errc::io_error);
  }
  return {};
}

SealedBytesWriter::SealedBytesWriter() : fd_(newMemoryFile()) {}

SealedBytesWriter::SealedBytesWriter(SealedBytesWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

SealedBytesWriter::~SealedBytesWriter() {
  if (fd_ >= 0) ::close(fd_);
}

std::error_code SealedBytesWriter::append(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return {errno, std::generic_category()};
    bytes.remove_prefix(static_cast<std::size_t>(written));
    size_ += static_cast<std::size_t>(written);
  }
  return {};
}

SealedBytes SealedBytesWriter::seal() && {
  if (::fcntl(fd_, F_ADD_SEALS, kSeals | F_SEAL_SEAL) != 0) throw systemError("F_ADD_SEALS");
  return SealedBytes(std::make_shared<SealedBytes::File>(std::exchange(fd_, -1), size_));
}

}  // namespace kalverin
