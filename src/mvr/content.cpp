/*
 * Hashes, compares and writes content in pieces, whether it lies in memory or in an open file. The
 * base class does this through readAt, with shortcuts for content held in memory. The digest is
 * computed once and kept. A file is first copied in the kernel, and writeFrom takes over from the
 * offset reached when that is not possible.
 */
#include "mvr/content.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "files/file_bytes.h"
#include "text/system_failure.h"

namespace kalverin::mvr {
namespace {

// Read a piece at a time through a buffer on the stack: files of a few bytes cost no allocation.
constexpr std::size_t kChunk = 1 << 14;

// Hands `read`'s chunks to a SHA-256 context; nothing when a read fails.
template <class Read>
std::optional<Digest> digestOf(Read read) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  std::array<unsigned char, kChunk> chunk;
  while (true) {
    const std::int64_t got = read(chunk.data(), chunk.size());
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(got));
  }
  Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) return std::nullopt;
  return digest;
}

// A regular file opened for reading, never through a link.
Descriptor openRegular(const std::string& path) {
  // O_NOFOLLOW refuses a link as the last part of the path, and O_NONBLOCK keeps the open from
  // waiting on a pipe with no writer. The type check then turns away whatever is not a regular
  // file.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat status {};
  if (file.get() >= 0 && (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))) return Descriptor(-1);
  return file;
}

// A read interrupted by a signal before any byte arrived is repeated, so callers see only data,
// the end or a real error.
std::int64_t readSome(int fd, void* out, std::size_t n) {
  while (true) {
    const ssize_t got = ::read(fd, out, n);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

std::optional<Digest> fileDigest(const std::string& path) {
  const Descriptor file = openRegular(path);
  if (file.get() < 0) return std::nullopt;
  return digestOf([&](void* out, std::size_t n) { return readSome(file.get(), out, n); });
}

Result<void> Content::writeTo(int fd) const { return writeFrom(fd, 0); }

Result<void> Content::writeFrom(int fd, std::uint64_t offset) const {
  std::array<char, kChunk> chunk;
  for (std::uint64_t at = offset; at < size();) {
    const std::int64_t got = readAt(at, chunk.data(), chunk.size());
    if (got < 0) return lastSystemFailure();
    if (got == 0) return systemFailure(EIO);  // the file became shorter than it was when checked
    if (auto written = writeAll(fd, std::string_view(chunk.data(), static_cast<std::size_t>(got))); !written)
      return written;
    at += static_cast<std::uint64_t>(got);
  }
  return {};
}

const Digest& Content::digest() {
  // Bytes in memory are hashed in one call. Content without them, or a failure of that call, goes
  // on to the chunked way below.
  if (!digest_ && held()) {
    Digest digest{};
    if (EVP_Digest(held()->data(), held()->size(), digest.data(), nullptr, EVP_sha256(), nullptr) == 1) digest_ = digest;
  }
  if (!digest_) {
    // readAt keeps no position of its own, so the lambda advances one by the bytes received.
    std::uint64_t at = 0;
    digest_ = digestOf([&](void* out, std::size_t n) {
      const std::int64_t got = readAt(at, out, n);
      if (got > 0) at += static_cast<std::uint64_t>(got);
      return got;
    });
    if (!digest_) digest_ = Digest{};  // unreadable: its write fails, and no real file has this digest
  }
  return *digest_;
}

bool Content::startsWithFile(const std::string& path) const { return matchesFile(path, false); }

bool Content::sameAsFile(const std::string& path) const { return matchesFile(path, true); }

bool Content::matchesFile(const std::string& path, bool whole) const {
  const Descriptor file = openRegular(path);
  struct stat status {};
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0) return false;
  const auto fileSize = static_cast<std::uint64_t>(status.st_size);
  // Sizes settle most mismatches before any reading. For content of 10 bytes, a file of 10 passes
  // only when whole is asked for, and a file of 4 only when it is not.
  if (whole ? fileSize != size() : fileSize >= size()) return false;
  std::array<char, kChunk> theirs, ours;
  for (std::uint64_t at = 0;;) {
    const std::int64_t got = readSome(file.get(), theirs.data(), theirs.size());
    if (got <= 0) return got == 0 && (!whole || at == size());  // a whole file as long as the content
    const std::uint64_t end = at + static_cast<std::uint64_t>(got);
    // The file may grow after the size check. This test also keeps the comparison below within the
    // bounds of the held bytes.
    if (whole ? end > size() : end >= size()) return false;  // grown since
    if (const auto bytes = held()) {
      if (std::memcmp(bytes->data() + at, theirs.data(), static_cast<std::size_t>(got)) != 0) return false;
    } else {
      // readAt may give fewer bytes than asked for, so the chunk is compared in as many steps as
      // it takes; an early end counts as a difference.
      for (std::int64_t done = 0; done < got;) {
        const std::int64_t read = readAt(at + done, ours.data(), static_cast<std::size_t>(got - done));
        if (read <= 0 || std::memcmp(ours.data(), theirs.data() + done, static_cast<std::size_t>(read)) != 0)
          return false;
        done += read;
      }
    }
    at += static_cast<std::uint64_t>(got);
  }
}

std::int64_t BytesContent::readAt(std::uint64_t offset, void* out, std::size_t n) const {
  // Also keeps the subtraction below from wrapping around for an offset past the end.
  if (offset >= bytes_.size()) return 0;
  const std::size_t count = std::min<std::size_t>(n, bytes_.size() - offset);
  std::memcpy(out, bytes_.data() + offset, count);
  return static_cast<std::int64_t>(count);
}

Result<void> BytesContent::writeTo(int fd) const { return writeAll(fd, bytes_); }

std::int64_t FileContent::readAt(std::uint64_t offset, void* out, std::size_t n) const {
  if (offset >= size_) return 0;
  // The minimum is taken in 64 bits before narrowing. With a size of 100 and an offset of 90, a
  // request for 16384 bytes becomes 10.
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
  while (true) {
    // pread leaves the descriptor's own position alone, so reads at different offsets do not
    // disturb one another.
    const ssize_t got = ::pread(fd_, out, count, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

Result<void> FileContent::writeTo(int fd) const {
  loff_t from = 0;
  while (static_cast<std::uint64_t>(from) < size_) {
    // The kernel advances `from` by what it copied, while the null pointer makes it write at, and
    // move, the target's own position. Both therefore stay in step after a partial copy.
    const ssize_t copied = ::copy_file_range(fd_, &from, fd, nullptr, static_cast<std::size_t>(size_ - from), 0);
    if (copied > 0 || (copied < 0 && errno == EINTR)) continue;
    if (copied == 0) return systemFailure(EIO);  // the file became shorter than it was when checked
    // These four codes mean that this pair of files or this system does not support the call; any
    // other error is returned as a failure.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return lastSystemFailure();
    // If 1 MiB of 3 was copied before the refusal, `from` is 1 MiB and the target stands there
    // too, so only the remaining 2 MiB are written.
    return writeFrom(fd, static_cast<std::uint64_t>(from));
  }
  return {};
}

}  // namespace kalverin::mvr
