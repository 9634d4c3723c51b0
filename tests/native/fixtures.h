// Test helpers: temporary folders and ZIP archives built byte by byte, so a
// test can craft any method, flag, checksum or declared size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kalverin::test {

using Bytes = std::vector<std::uint8_t>;

// A folder that is removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path write(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// One member as it is stored: `data` already compressed with `method`.
struct ZipEntry {
  std::string name;
  std::uint16_t method;
  Bytes data;
  std::uint32_t crc;
  std::uint64_t size;
  std::uint16_t flags = 0;
};

enum class Method : std::uint16_t { Stored = 0, Deflate = 8, Bzip2 = 12, Zstd = 93 };

// A member holding `content`, compressed with `method`, its checksum and size right.
ZipEntry entry(const std::string& name, const std::string& content, Method method = Method::Deflate);
std::uint32_t crcOf(const std::string& content);

// The bytes of an archive holding `entries` in order.
std::string zipArchive(const std::vector<ZipEntry>& entries);

}  // namespace kalverin::test
