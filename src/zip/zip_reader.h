// Reads ZIP archives: stored, deflate, bzip2 and zstd members, checksums checked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

typedef struct zip zip_t;
typedef struct zip_file zip_file_t;

namespace kalverin::zip {

// The most bytes a member may decompress to unless the caller sets its own limit.
inline constexpr std::uint64_t kMemberSizeLimit = 256ull << 20;

using Bytes = std::vector<std::uint8_t>;

// Takes the decoded bytes piece by piece; an error text stops the read with that text.
using ByteSink = std::function<std::optional<std::string>(std::string_view piece)>;

// Why an archive could not be opened.
struct OpenFailure {
  enum class Stage { File, Directory };
  Stage stage;       // File: the file itself; Directory: its ZIP directory
  std::string text;  // the system's or the archive reader's error text
};

// An opened member, read once from its start.
class ZipMember {
 public:
  ZipMember(ZipMember&&) noexcept;
  ZipMember& operator=(ZipMember&&) noexcept;
  ~ZipMember();

  // The member's bytes, or the error text (damaged data, checksum mismatch, over `limit` bytes).
  std::variant<Bytes, std::string> readAll(std::uint64_t limit = kMemberSizeLimit);
  // Hands the member's bytes to `sink` as they are decoded, so no more than a piece is held
  // here; nullopt once all of it was taken and checked, else the error text. A damaged
  // member may have handed over part of its bytes before the error.
  std::optional<std::string> readTo(const ByteSink& sink, std::uint64_t limit = kMemberSizeLimit);

 private:
  friend class ZipReader;
  struct Zstd;
  ZipMember(zip_file_t* file, std::unique_ptr<Zstd> zstd);
  std::optional<std::string> readDecodedByLibzip(const ByteSink& sink, std::uint64_t limit);
  std::optional<std::string> readZstd(const ByteSink& sink, std::uint64_t limit);

  zip_file_t* file_;
  std::unique_ptr<Zstd> zstd_;  // set for zstd members, which are read raw and decoded here
};

class ZipReader {
 public:
  static std::variant<ZipReader, OpenFailure> open(const std::filesystem::path& path);

  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ~ZipReader();

  std::uint64_t memberCount() const;
  // The member's name in UTF-8 (a name not flagged or valid as UTF-8 is read as CP437).
  std::string memberName(std::uint64_t index) const;
  // The index of the member whose name equals `name` byte for byte.
  std::optional<std::uint64_t> find(std::string_view name) const;
  // Opens a member for reading, or gives the reason it cannot be read (encrypted, unknown method, damaged).
  std::variant<ZipMember, std::string> openMember(std::uint64_t index) const;

  // The archive reader's text for a member that is not there.
  static std::string notFoundText();

 private:
  explicit ZipReader(zip_t* archive) : archive_(archive) {}
  zip_t* archive_;
};

// True for a directory entry: a name that ends in "/" or "\".
bool isDirectoryName(std::string_view name);

}  // namespace kalverin::zip
