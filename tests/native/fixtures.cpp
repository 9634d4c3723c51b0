/*
 * Compresses test content in memory with zlib, bzip2 and zstd, and lays the results out as ZIP
 * archives. `entry` fills in a checksum and size that match the content, and `zipArchive` writes
 * the members' fields without checking them. A test can therefore change a member between the two
 * calls to get an archive that contradicts itself.
 */
#include "fixtures.h"

#include <bzlib.h>
#include <zlib.h>
#include <zstd.h>

namespace kalverin::test {
namespace {

Bytes deflateRaw(const std::string& content) {
  z_stream stream{};
  // Negative window bits give a raw deflate stream without zlib's header and trailer, the form ZIP
  // members hold.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // The bound covers the worst case, so the single `Z_FINISH` call below has room to complete.
  Bytes out(deflateBound(&stream, content.size()));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

Bytes bzip2(const std::string& content) {
  // Capacity on the way in, compressed size on the way out. For 1000 bytes the room is 1000 + 10 +
  // 600 = 1610.
  unsigned int length = static_cast<unsigned int>(content.size() + content.size() / 100 + 600);
  Bytes out(length);
  BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &length, const_cast<char*>(content.data()),
                           static_cast<unsigned int>(content.size()), 9, 0, 0);
  out.resize(length);
  return out;
}

Bytes zstd(const std::string& content) {
  Bytes out(ZSTD_compressBound(content.size()));
  out.resize(ZSTD_compress(out.data(), out.size(), content.data(), content.size(), 3));
  return out;
}

void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}
// Low half first, as ZIP numbers are little-endian: 0x04034b50 comes out as the bytes 50 4b 03 04.
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// The fields local and central headers share, from "version needed" to the name length.
void putCommon(std::string& out, const ZipEntry& e) {
  put16(out, 20);
  put16(out, e.flags);
  put16(out, e.method);
  put32(out, 0x00210000);  // 1 January 1980, midnight
  put32(out, e.crc);
  // Compressed size first, then the declared size, of which only the low 32 bits are written.
  put32(out, static_cast<std::uint32_t>(e.data.size()));
  put32(out, static_cast<std::uint32_t>(e.size));
  put16(out, static_cast<std::uint32_t>(e.name.size()));
}

}  // namespace

std::uint32_t crcOf(const std::string& content) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
}

ZipEntry entry(const std::string& name, const std::string& content, Method method) {
  Bytes data;
  switch (method) {
    case Method::Stored:
      data.assign(content.begin(), content.end());
      break;
    case Method::Deflate:
      data = deflateRaw(content);
      break;
    case Method::Bzip2:
      data = bzip2(content);
      break;
    case Method::Zstd:
      data = zstd(content);
      break;
  }
  // The checksum and size describe the uncompressed content, not `data`.
  return {name, static_cast<std::uint16_t>(method), std::move(data), crcOf(content), content.size()};
}

std::string zipArchive(const std::vector<ZipEntry>& entries) {
  std::string out;
  std::string central;
  for (const auto& e : entries) {
    // Taken before the local header is appended, so the central record points at its start. A
    // first member named "a" with 3 data bytes takes 30 + 1 + 3, putting the second at 34.
    auto offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034b50);
    putCommon(out, e);
    put16(out, 0);
    out += e.name;
    out.append(e.data.begin(), e.data.end());

    put32(central, 0x02014b50);
    put16(central, 20);
    putCommon(central, e);
    put16(central, 0);  // extra
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    put32(central, offset);
    central += e.name;
  }
  // Must be read before the directory is appended, while `out` still ends where the directory will
  // begin.
  auto centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // Written twice: the entries on this disk and in total, equal because there is one disk.
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, centralOffset);
  put16(out, 0);
  return out;
}

}  // namespace kalverin::test
