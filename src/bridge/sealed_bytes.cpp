/*
 * Creates, seals, adopts and reads memory files. A writer is opened, appended to and then consumed
 * by sealing, which hands its descriptor to a shared File. Copies of a sealed value share that
 * File, so they also share one descriptor and one mapping, both released with the last copy.
 */
#include "bridge/sealed_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

#include "text/system_failure.h"

namespace kalverin {
namespace {

constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

// The last system call's failure, after the call's name.
Failure failedCall(const char* call) { return Failure{std::string(call) + ": " + lastSystemFailure().detail}; }

}  // namespace

// Not copyable, because a second destructor would close the same descriptor again.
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

Result<SealedBytes> SealedBytes::copyOf(std::string_view bytes) {
  Result<SealedBytesWriter> writer = SealedBytesWriter::open();
  if (!writer) return writer.failure();
  // Only this failure needs the call's name added; opening and sealing already put it in theirs.
  if (auto appended = writer->append(bytes); !appended) return Failure{"write: " + appended.failure().detail};
  return std::move(*writer).seal();
}

std::optional<SealedBytes> SealedBytes::adopt(int fd) {
  struct stat info;
  // A descriptor that doesn't support seals gives a negative result here and is turned away. The
  // mask test below accepts extra seals, such as the one against further sealing.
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
  // mmap refuses a length of zero, so an empty file gives an empty view and is never mapped.
  if (file_->size == 0) return {};
  if (!file_->mapped) {
    // Sealed against shrinking, so the mapping never runs past the end of the file.
    void* mapped = ::mmap(nullptr, file_->size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file_->fd, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    file_->mapped = mapped;
  }
  return {static_cast<const char*>(file_->mapped), file_->size};
}

Result<void> SealedBytes::readInto(void* destination) const {
  auto* out = static_cast<char*>(destination);
  for (std::size_t done = 0; done < file_->size;) {
    // pread leaves the descriptor's own offset alone, which matters because a descriptor passed
    // between processes shares it. A short read continues where it ended: 6 bytes of 10, then 4
    // from offset 6.
    const ssize_t got = ::pread(file_->fd, out + done, file_->size - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return lastSystemFailure();
    // The file ended before its recorded size; without an error here the loop would never finish.
    if (got == 0) return systemFailure(EIO);
    done += static_cast<std::size_t>(got);
  }
  return {};
}

Result<void> SealedBytes::writeTo(int fd) const {
  off_t offset = 0;
  while (static_cast<std::size_t>(offset) < file_->size) {
    // sendfile advances `offset` itself, so a partial transfer resumes without further counting.
    const ssize_t sent = ::sendfile(fd, file_->fd, &offset, file_->size - static_cast<std::size_t>(offset));
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return lastSystemFailure();
    if (sent == 0) return systemFailure(EIO);
  }
  return {};
}

Result<SealedBytesWriter> SealedBytesWriter::open() {
  const int fd = ::memfd_create("kalverin-bytes", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return failedCall("memfd_create");
  return SealedBytesWriter(fd);
}

// The source is left with -1, which its destructor skips, so just one writer closes the
// descriptor.
SealedBytesWriter::SealedBytesWriter(SealedBytesWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

SealedBytesWriter::~SealedBytesWriter() {
  if (fd_ >= 0) ::close(fd_);
}

// A write may take only part of the bytes, so the rest is tried again. After a failure, what was
// already written stays in the file and in the size.
Result<void> SealedBytesWriter::append(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return lastSystemFailure();
    bytes.remove_prefix(static_cast<std::size_t>(written));
    size_ += static_cast<std::size_t>(written);
  }
  return {};
}

Result<SealedBytes> SealedBytesWriter::seal() && {
  if (::fcntl(fd_, F_ADD_SEALS, kSeals | F_SEAL_SEAL) != 0) return failedCall("F_ADD_SEALS");
  // The descriptor leaves the writer only once sealing has succeeded; before that, the writer's
  // destructor closes it.
  return SealedBytes(std::make_shared<SealedBytes::File>(std::exchange(fd_, -1), size_));
}

}  // namespace kalverin
