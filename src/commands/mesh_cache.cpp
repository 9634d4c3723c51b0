/*
 * Keeps processed mesh bytes on disk, one file for each cache key, behind a header that records
 * the source file's time and size. Both commands stamp the source with `statSource` and find the
 * entry with `cachePath`. The write puts the stamp in the header; the read compares it with the
 * source's present stamp and hands out the payload only when they agree. A failed read is reported
 * as a miss, while a failed write gives its error.
 */
#include "commands/mesh_cache.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "commands/file_io.h"
#include "text/system_failure.h"

namespace kalverin {
namespace {

namespace fs = std::filesystem;

// Both fields must be equal for an entry to count, so an older modification time is a mismatch
// just as a newer one is.
struct SourceStamp {
  std::uint64_t modifiedNs;
  std::uint64_t size;
  bool operator==(const SourceStamp&) const = default;
};

// The 24 bytes in front of every payload: "MGLB", version, source time and size, little-endian.
struct MeshCacheHeader {
  // 4 bytes of tag, 4 of version, 8 of time and 8 of size; it must equal the length that `encode`
  // produces, since the payload starts there.
  static constexpr std::size_t kSize = 24;
  // Raise this when the layout of the header or payload changes: entries with another number then
  // miss and can be written anew.
  static constexpr std::uint32_t kVersion = 1;
  SourceStamp source;

  std::string encode() const {
    std::string bytes = "MGLB";
    putLittleEndian(bytes, kVersion, 4);
    putLittleEndian(bytes, source.modifiedNs, 8);
    putLittleEndian(bytes, source.size, 8);
    return bytes;
  }

  // True when `bytes` begin with a header of this version for `expected`.
  static bool matches(const std::string& bytes, const SourceStamp& expected) {
    // The length is tested first because the reads below reach up to byte 23.
    if (bytes.size() < kSize || bytes.compare(0, 4, "MGLB") != 0) return false;
    return littleEndian(bytes, 4, 4) == kVersion &&
           SourceStamp{littleEndian(bytes, 8, 8), littleEndian(bytes, 16, 8)} == expected;
  }

 private:
  // Lowest byte first, whatever the machine's own order: the value 1 at width 4 becomes 01 00 00
  // 00.
  static void putLittleEndian(std::string& bytes, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
  }
  static std::uint64_t littleEndian(const std::string& bytes, std::size_t offset, int width) {
    std::uint64_t value = 0;
    // Starts at the highest byte and shifts it up. The cast to unsigned keeps a byte such as 0xFF
    // from being sign-extended over the bits already gathered.
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
  }
};

std::string sha256Hex(const std::string& text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // Two hex digits and the closing NUL that `snprintf` adds.
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// Hashing turns a key of any length, slashes included, into one file name of 64 hex digits, so the
// key cannot add folders to the path.
fs::path cachePath(const std::string& dataDir, const std::string& cacheKey) {
  return fs::path(dataDir) / "KALVERIN_data" / "cache" / "mesh" / (sha256Hex(cacheKey) + ".meshcache");
}

// Modification time in nanoseconds (0 before the epoch) and size, or the system's error text.
Result<SourceStamp> statSource(const std::string& source) {
  struct stat info;
  if (::stat(source.c_str(), &info) != 0) return lastSystemFailure();
  const auto& time = info.st_mtim;
  // The seconds are widened before the multiplication so that it runs in 64 bits; 2 s and 5 ns
  // give 2000000005.
  const std::uint64_t ns =
      time.tv_sec < 0 ? 0 : static_cast<std::uint64_t>(time.tv_sec) * 1'000'000'000u + time.tv_nsec;
  return SourceStamp{ns, static_cast<std::uint64_t>(info.st_size)};
}

// `cacheKey` alone picks the cache file; `sourcePath` serves only for the stamp.
struct MeshKeyArgs {
  std::string dataDir;
  std::string sourcePath;
  std::string cacheKey;
};

// `writeCacheFile` dereferences `data` without a test, so it must be set before the handler runs.
struct MeshWriteArgs : MeshKeyArgs {
  std::optional<SealedBytes> data;
};

// A template so that the shared fields bind to the command's own argument type: `&A::dataDir` of
// the derived struct is a pointer to a base member, and the explicit `A` converts it.
template <class A>
std::vector<ArgField<A>> keyFields() {
  return {arg<ArgKind::Path, A>("dataDir", &A::dataDir), arg<ArgKind::Path, A>("sourcePath", &A::sourcePath),
          arg<ArgKind::Text, A>("cacheKey", &A::cacheKey)};
}

// A source that cannot be examined, an absent or short entry and a stale stamp all give the same
// plain miss. The header is checked on its own first, so a stale entry's payload is not loaded.
Answer readCachedMesh(const MeshKeyArgs& args) {
  const Json miss = {{"hit", false}};
  const auto source = statSource(args.sourcePath);
  if (!source) return Answer::value(miss);
  const fs::path file = cachePath(args.dataDir, args.cacheKey);
  const auto header = readFileHead(file, MeshCacheHeader::kSize);
  if (!header || !MeshCacheHeader::matches(*header, *source)) return Answer::value(miss);
  auto payload = readFileSealed(file, MeshCacheHeader::kSize);
  if (!payload) return Answer::value(miss);
  return Answer::withBytes(Json{{"hit", true}, {"data", nullptr}}, "data", std::move(*payload));
}

// The cache file for the key: the header of the source's stamp, then the payload.
Result<void> writeCacheFile(const MeshWriteArgs& args) {
  // Taken before any folder is made: without a readable source there is no stamp to store, and
  // nothing is written.
  const auto source = statSource(args.sourcePath);
  if (!source) return source.failure();
  const fs::path target = cachePath(args.dataDir, args.cacheKey);
  if (auto made = makeFolders(target.parent_path()); !made) return made;
  const std::string header = MeshCacheHeader{*source}.encode();
  return replaceFileVia(target, temporaryPathFor(target), header, &*args.data);
}

// `MeshCacheWriteResult`: `success`, then `error` when it failed.
Answer writeCachedMesh(const MeshWriteArgs& args) { return Answer::value(reportRecord(writeCacheFile(args))); }

}  // namespace

// The write command takes the read command's three fields plus `data`.
CommandFamily meshCacheCommands() {
  auto writeFields = keyFields<MeshWriteArgs>();
  writeFields.push_back(arg<ArgKind::Bytes>("data", &MeshWriteArgs::data));
  return {
      // Off the GUI thread: payloads can be large.
      command<MeshKeyArgs>("read_cached_mesh", Runs::Worker, keyFields<MeshKeyArgs>(), readCachedMesh),
      command<MeshWriteArgs>("write_cached_mesh", Runs::Worker, std::move(writeFields), writeCachedMesh),
  };
}

}  // namespace kalverin
