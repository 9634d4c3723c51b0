/*
 * Runs the mesh cache's write and read commands on a source file and a data folder, both
 * temporary, and inspects the files they leave. An entry is a 24-byte header followed by the
 * payload, in a file named by the digest of its key. The header records the source's modification
 * time and size, and a read is expected to hit only while these still match the source. The
 * fixture builds the commands' arguments and works out the expected header from the source as it
 * stands, so the tests can compare whole files or damage single fields.
 */
#include "commands/mesh_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "command_runner.h"

namespace kalverin {
namespace {

namespace fs = std::filesystem;
using testing::entries;
using testing::readAll;
using testing::runCommand;
using testing::TempFolder;
using testing::writeAll;

const CommandFamily kCache = meshCacheCommands();

// SHA-256 of "abc".
constexpr const char* kAbcFile = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.meshcache";

class MeshCache : public ::testing::Test {
 protected:
  // A write needs the source to exist, as its time and size go into the header. This one is 5
  // bytes long.
  MeshCache() { writeAll(source(), "model"); }

  fs::path source() const { return sources_.path() / "truss.glb"; }
  fs::path cacheFolder() const { return data_.path() / "KALVERIN_data/cache/mesh"; }

  Json write(const std::vector<std::uint8_t>& data, const std::string& key = "abc") {
    return runCommand(kCache, "write_cached_mesh", args(key, data)).json();
  }
  // Kept apart from read() because one test looks at the answer's own text, where the payload is
  // only marked.
  Answer readAnswer(const std::string& key = "abc") { return runCommand(kCache, "read_cached_mesh", args(key, {})); }
  Json read(const std::string& key = "abc") { return readAnswer(key).json(); }

  // The lowest byte comes first: the value 5 at width 8 is 05 and then seven zero bytes.
  static std::string littleEndian(std::uint64_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    return bytes;
  }

  // The header the cache should write for the source as it is now.
  std::string expectedHeader() const {
    struct stat info;
    ::stat(source().c_str(), &info);
    // Cast before multiplying, so the nanoseconds are computed in 64 bits.
    const std::uint64_t ns = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000u + info.st_mtim.tv_nsec;
    // The magic starts at byte 0, the version at 4, the time at 8 and the size at 16.
    // MissesOnDamagedEntries cuts the header at these offsets.
    return "MGLB" + littleEndian(1, 4) + littleEndian(ns, 8) + littleEndian(info.st_size, 8);
  }

 private:
  Json args(const std::string& key, const std::vector<std::uint8_t>& data) const {
    return {{"dataDir", data_.path().string()}, {"sourcePath", source().string()}, {"cacheKey", key}, {"data", data}};
  }
  TempFolder sources_, data_;
};

const Json kMiss = {{"hit", false}};

// The payloads hold bytes on both sides of 127 and a zero, which text handling could spoil, and
// then nothing at all: an empty payload is still a hit. The second write replaces the first, so
// the folder keeps one entry.
TEST_F(MeshCache, WritesTheHeaderAndPayloadUnderTheKeysDigest) {
  for (const std::vector<std::uint8_t>& payload :
       {std::vector<std::uint8_t>{0, 1, 127, 128, 255}, std::vector<std::uint8_t>{}}) {
    EXPECT_EQ(write(payload).dump(), R"({"success":true})");
    EXPECT_EQ(entries(cacheFolder()), std::vector<std::string>{kAbcFile});
    EXPECT_EQ(readAll(cacheFolder() / kAbcFile), expectedHeader() + std::string(payload.begin(), payload.end()));
    EXPECT_EQ(read().dump(), Json({{"hit", true}, {"data", payload}}).dump());
  }
  EXPECT_EQ(read("abd"), kMiss);
  // A hit's payload travels beside the answer's text, not inside it.
  EXPECT_EQ(readAnswer().text(), R"({"hit":true,"data":{"$bytes":true}})");
}

TEST_F(MeshCache, MissesWhenTheSourceChangesAndHitsWhenItComesBack) {
  ASSERT_EQ(write({7, 8, 9}).at("success"), true);
  const auto written = fs::last_write_time(source());

  fs::last_write_time(source(), written + std::chrono::seconds(5));
  EXPECT_EQ(read(), kMiss) << "touched";
  // The hit returns with the old time, so a miss must leave the entry in place.
  fs::last_write_time(source(), written);
  EXPECT_EQ(read().at("hit"), true) << "time restored";

  writeAll(source(), "model, resized");
  // Rewriting moved the time, so it is put back to leave the size, now 14 bytes instead of 5, as
  // the one difference.
  fs::last_write_time(source(), written);
  EXPECT_EQ(read(), kMiss) << "resized";

  fs::remove(source());
  EXPECT_EQ(read(), kMiss) << "source gone";
}

TEST_F(MeshCache, MissesOnDamagedEntries) {
  // Each case spoils one thing in a valid header: 23 bytes is one short, and size 6 stands against
  // the real 5.
  const std::string header = expectedHeader();
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"shorter than the header", header.substr(0, 23)},
      {"another magic", "MGLX" + header.substr(4) + "data"},
      {"version 2", header.substr(0, 4) + littleEndian(2, 4) + header.substr(8) + "data"},
      {"another size", header.substr(0, 16) + littleEndian(6, 8) + "data"},
  };
  EXPECT_EQ(read(), kMiss) << "no entry";
  for (const auto& [label, content] : cases) {
    writeAll(cacheFolder() / kAbcFile, content);
    EXPECT_EQ(read(), kMiss) << label;
  }
  // Without this hit, the misses above could come from a wrong file name instead of the damage.
  writeAll(cacheFolder() / kAbcFile, header + "data");
  EXPECT_EQ(read().at("hit"), true) << "the same header is a hit";
}

TEST_F(MeshCache, AFailedWriteKeepsTheEarlierEntryAndLeavesNoTemporaryFile) {
  fs::remove(source());
  EXPECT_EQ(write({1}).dump(), Json({{"success", false}, {"error", "No such file or directory"}}).dump());
  // The source is looked at before folders are made, so this failure leaves nothing on disk.
  EXPECT_FALSE(fs::exists(cacheFolder()));

  writeAll(source(), "model");
  ASSERT_EQ(write({1, 2}).at("success"), true);
  // What an earlier write left at the temporary name all writes once shared is not in the way.
  const std::string leftover = std::string(kAbcFile) + ".tmp";
  // A folder with something in it cannot be opened or replaced as a file, so a write that used
  // this name would fail.
  fs::create_directories(cacheFolder() / leftover / "in the way");
  EXPECT_EQ(write({3}).at("success"), true);
  EXPECT_EQ(readAll(cacheFolder() / kAbcFile), expectedHeader() + "\x03");
  EXPECT_EQ(entries(cacheFolder()), (std::vector<std::string>{kAbcFile, leftover, leftover + "/in the way"}));

  fs::remove_all(cacheFolder());
  // Now the folder sits at the entry's final name, so the write gets as far as the rename and
  // fails there. The listing below shows that its temporary file is gone.
  fs::create_directories(cacheFolder() / kAbcFile / "in the way");
  EXPECT_EQ(write({3}).dump(), Json({{"success", false}, {"error", "Is a directory"}}).dump()) << "rename";
  EXPECT_EQ(entries(cacheFolder()), (std::vector<std::string>{kAbcFile, std::string(kAbcFile) + "/in the way"}));
}

}  // namespace
}  // namespace kalverin
