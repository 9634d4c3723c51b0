// Test helpers: ZIP archives built byte by byte, so a test can craft any
// method, flag, checksum or declared size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalverin::test {

using Bytes = std::vector<std::uint8_t>;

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
