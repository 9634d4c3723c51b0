// Reads ZIP archives: stored, deflate, bzip2 and zstd members, checksums checked.
// A member never decodes past its declared size, and all members read from one
// archive together decode to at most kMaxExpansion times the archive's size (plus
// kExpansionAllowance), however its directory lies: members that share their
// data or claim more than they hold cannot make a small file take long or much memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/result.h"

typedef struct zip zip_t;
typedef struct zip_file zip_file_t;

namespace kalverin::zip {

// The most bytes a member may decompress to unless the caller sets its own limit.
inline constexpr std::uint64_t kMemberSizeLimit = 256ull << 20;
inline constexpr std::uint64_t kMaxExpansion = 100;
inline constexpr std::uint64_t kExpansionAllowance = 16ull << 20;

using Bytes = std::vector<std::uint8_t>;

// The bytes seen as text, without a copy.
inline std::string_view textOf(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Takes the decoded bytes piece by piece; a failure stops the read with that failure.
using ByteSink = std::function<Result<void>(std::string_view piece)>;

// An opened member, read once from its start.
class ZipMember {
 public:
  ZipMember(ZipMember&&) noexcept;
  ZipMember& operator=(ZipMember&&) noexcept;
  ~ZipMember();

  // The member's bytes, or the error text (damaged data, checksum mismatch, over
  // `limit` bytes or over what the archive may still decode to).
  Result<Bytes> readAll(std::uint64_t limit = kMemberSizeLimit);
  // Hands the member's bytes to `sink` as they are decoded, so no more than a piece is held
  // here; done once all of it was taken and checked. A damaged member may have handed over
  // part of its bytes before the failure.
  Result<void> readTo(const ByteSink& sink, std::uint64_t limit = kMemberSizeLimit);

 private:
  friend class ZipReader;
  struct Declared {
    std::uint64_t size;
    std::uint32_t crc;
  };
  class DeclaredSink;
  // Fails when the member is not read at all: over `limit` or over what the archive may still decode to.
  Result<void> readable(std::uint64_t limit) const;
  ZipMember(zip_file_t* file, Declared declared, bool zstd, std::uint64_t* budget);
  Result<void> readDecodedByLibzip(DeclaredSink& out);
  Result<void> readZstd(DeclaredSink& out);

  zip_file_t* file_;
  Declared declared_;
  bool zstd_;                // zstd members are read raw and decoded here
  std::uint64_t* budget_;    // the bytes the archive's members may still decode to
};

class ZipReader {
 public:
  // Fails with CannotOpen (the system's text) when the file itself cannot be opened, with
  // Malformed (the archive reader's text) when it holds no ZIP directory.
  static Result<ZipReader> open(const std::filesystem::path& path);
  // Reads an archive held in memory; `bytes` must outlive the reader. Fails with Malformed.
  static Result<ZipReader> openBytes(std::string_view bytes);

  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ~ZipReader();

  std::uint64_t memberCount() const;
  // The member's name in UTF-8 (a name not flagged or valid as UTF-8 is read as CP437).
  std::string memberName(std::uint64_t index) const;
  // The index of the member whose name equals `name` byte for byte.
  std::optional<std::uint64_t> find(std::string_view name) const;
  // Opens a member for reading, or gives the reason it cannot be read (encrypted, unknown method, damaged).
  Result<ZipMember> openMember(std::uint64_t index) const;

  // The archive reader's text for a member that is not there.
  static std::string notFoundText();

 private:
  ZipReader(zip_t* archive, std::uint64_t budget)
      : archive_(archive), budget_(std::make_unique<std::uint64_t>(budget)) {}
  zip_t* archive_;
  std::unique_ptr<std::uint64_t> budget_;
};

// True for a directory entry: a name that ends in "/" or "\".
bool isDirectoryName(std::string_view name);

}  // namespace kalverin::zip
