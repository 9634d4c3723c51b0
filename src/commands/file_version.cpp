/*
 * Builds a version text for a file from its stat fields and the SHA-256 of its bytes, and uses
 * that text to guard a rename. readVersioned hands out bytes with their version; renameIfUnchanged
 * takes such a version back, computes the target's current one under the folder lock and places
 * the new file only when the two are equal. Both functions must build the text alike, as stamp, a
 * colon and the digest, because it is compared as a plain string.
 */
#include "commands/file_version.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include "commands/folder_lock.h"
#include "files/file_bytes.h"
#include "files/file_placement.h"
#include "text/system_failure.h"

namespace kalverin {
namespace {

constexpr int kReadAttempts = 3;

class Sha256 {
 public:
  Sha256() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    // A failed setup drops the context, after which add does nothing and hex gives an empty text.
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) context_.reset();
  }
  void add(const char* bytes, std::size_t size) {
    if (context_) EVP_DigestUpdate(context_.get(), bytes, size);
  }
  // Lower-case hexadecimal; empty when the digest could not be made.
  std::string hex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!context_ || EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1) return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
      // High half first: the byte 0xA7 gives 10 and then 7, so "a7".
      text += kDigits[digest[i] >> 4];
      text += kDigits[digest[i] & 15];
    }
    return text;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

std::string stamp(const struct stat& info) {
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
         std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

bool sameStamp(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Hands each chunk read from `read` (which answers like read(2)) to `take`; false on a failure, errno set.
template <class Read, class Take>
bool readToEnd(Read read, Take take) {
  std::array<char, 1 << 16> chunk;
  for (;;) {
    const ssize_t got = read(chunk.data(), chunk.size());
    // A signal that interrupts the read before any byte came is no failure, so the same read is
    // tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    take(chunk.data(), static_cast<std::size_t>(got));
  }
}

}  // namespace

Result<std::string> readFileVersion(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return lastSystemFailure();
  Sha256 digest;
  // Anything but a regular file is not read, and its version then ends in the digest of no bytes.
  if (S_ISREG(info.st_mode)) {
    off_t at = 0;
    const auto read = [&](char* out, std::size_t size) {
      // pread leaves the descriptor's own offset alone, so the digest starts at byte 0 wherever
      // that offset stands. A read may be short, so the position moves by what really came.
      const ssize_t got = ::pread(fd, out, size, at);
      if (got > 0) at += got;
      return got;
    };
    if (!readToEnd(read, [&](const char* bytes, std::size_t size) { digest.add(bytes, size); }))
      return lastSystemFailure();
  }
  return stamp(info) + ":" + digest.hex();
}

Result<VersionedBytes> readVersioned(const std::filesystem::path& file) {
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat before, after;
    if (fd.get() < 0 || ::fstat(fd.get(), &before) != 0) return lastSystemFailure();
    // Opening a directory for reading succeeds, so it is refused here with the matching system
    // error.
    if (S_ISDIR(before.st_mode)) return systemFailure(EISDIR);
    std::string bytes;
    Sha256 digest;
    const auto read = [&](char* out, std::size_t size) { return ::read(fd.get(), out, size); };
    const auto take = [&](const char* chunk, std::size_t size) {
      bytes.append(chunk, size);
      digest.add(chunk, size);
    };
    if (!readToEnd(read, take) || ::fstat(fd.get(), &after) != 0) return lastSystemFailure();
    // The bytes are accepted only when the stamp is the same before and after the read; otherwise
    // bytes and digest start empty in the next round.
    if (sameStamp(before, after)) return VersionedBytes{std::move(bytes), stamp(after) + ":" + digest.hex()};
  }
  return Failure{kKeptChanging};
}

Result<void> renameIfUnchanged(const std::filesystem::path& from, const std::filesystem::path& to,
                               const std::string& expectedVersion) {
  // Held until the function returns, so the check and the rename are one step for every other
  // taker of this lock.
  const FolderLock lock(to.parent_path());
  if (!lock.held()) return lock.held();
  // O_NONBLOCK keeps the open from waiting, as it would on a FIFO without a writer.
  const Descriptor current(::open(to.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (current.get() >= 0) {
    const Result<std::string> version = readFileVersion(current.get());
    if (!version) return version.failure();
    if (*version != expectedVersion) return Failure{kFileChanged};
  } else if (errno != ENOENT) {
    return lastSystemFailure();
  }
  return placeFile(from, to);
}

}  // namespace kalverin
