// Bytes about to be written into a folder, held in memory or in an open file, with
// the SHA-256 digest by which equal files are found.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/result.h"

namespace kalverin::mvr {

using Digest = std::array<unsigned char, 32>;

// The digest of a regular file (never through a link); nothing when it cannot be read.
std::optional<Digest> fileDigest(const std::string& path);

class Content {
 public:
  virtual ~Content() = default;
  virtual std::uint64_t size() const = 0;
  // Copies bytes from `offset` into `out`: the count copied, 0 at the end, -1 on failure (errno set).
  virtual std::int64_t readAt(std::uint64_t offset, void* out, std::size_t n) const = 0;
  // Writes all of the content to `fd`.
  virtual Result<void> writeTo(int fd) const;
  // The whole content when it is held in memory.
  virtual std::optional<std::string_view> held() const { return std::nullopt; }

  // Computed at the first call.
  const Digest& digest();
  const std::optional<Digest>& digestIfKnown() const { return digest_; }
  // Whether the regular file at `path` holds the content's first bytes and fewer than all of them.
  bool startsWithFile(const std::string& path) const;
  // Whether the regular file at `path` holds the content's bytes, no more and no fewer.
  bool sameAsFile(const std::string& path) const;

 protected:
  // Writes the content from `offset` to its end by reading and writing.
  Result<void> writeFrom(int fd, std::uint64_t offset) const;

 private:
  // Whether the file holds the content's first bytes: all of them when `whole`, else fewer.
  bool matchesFile(const std::string& path, bool whole) const;

  std::optional<Digest> digest_;
};

class BytesContent : public Content {
 public:
  explicit BytesContent(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::int64_t readAt(std::uint64_t offset, void* out, std::size_t n) const override;
  Result<void> writeTo(int fd) const override;
  std::optional<std::string_view> held() const override { return bytes_; }

 private:
  std::string_view bytes_;
};

// The first `size` bytes of an open file: no more is ever read, however the file grows.
class FileContent : public Content {
 public:
  FileContent(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t size() const override { return size_; }
  std::int64_t readAt(std::uint64_t offset, void* out, std::size_t n) const override;
  // Copies in the kernel where it can.
  Result<void> writeTo(int fd) const override;

 private:
  int fd_;
  std::uint64_t size_;
};

}  // namespace kalverin::mvr
