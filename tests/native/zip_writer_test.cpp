/*
 * Writes three entries with ZipWriter, then checks the result twice: raw header fields at fixed
 * offsets, and the entries as readArchive finds them in a saved copy. Entries are added first, and
 * finish then yields the archive's bytes.
 */
#include "zip/zip_writer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "mvr_test_support.h"

namespace kalverin::zip {
namespace {

using kalverin::testing::readArchive;
using kalverin::testing::TempFolder;

// Reads a little-endian pair: 0x50 then 0x4b gives 0x4b50. It checks no bounds, so the caller must
// make sure that at + 1 is inside.
std::uint16_t le16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

TEST(ZipWriter, WritesDeflatedRegularFilesStampedInUtc) {
  const std::time_t modified = 1709649010;  // 2024-03-05 14:30:10 UTC
  ZipWriter writer(modified);
  const std::string big(100000, 'a');
  ASSERT_TRUE(writer.add("first.xml", "<a/>"));
  ASSERT_TRUE(writer.add("models/big.bin", big));
  ASSERT_TRUE(writer.add("empty", ""));
  const auto finished = writer.finish();
  ASSERT_TRUE(finished);
  const std::vector<std::uint8_t>& bytes = *finished;

  // The first local header: signature, then method at 8, time at 10 and date at 12.
  ASSERT_GT(bytes.size(), 30u);
  EXPECT_EQ(le16(bytes, 0), 0x4b50);
  EXPECT_EQ(le16(bytes, 8), ZIP_CM_DEFLATE);
  // Seconds are stored halved to fit five bits, so 14:30:10 gives 28672 + 960 + 5 = 29637.
  EXPECT_EQ(le16(bytes, 10), (14 << 11) | (30 << 5) | (10 / 2));
  EXPECT_EQ(le16(bytes, 12), ((2024 - 1980) << 9) | (3 << 5) | 5);

  TempFolder dir;
  const std::string path = dir.file("out.zip");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // readArchive opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  const auto entries = readArchive(path);
  ASSERT_EQ(entries.size(), 3u);
  const struct {
    const char* name;
    std::string bytes;
  } expected[] = {{"first.xml", "<a/>"}, {"models/big.bin", big}, {"empty", ""}};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i].name);
    EXPECT_EQ(entries[i].bytes, expected[i].bytes);
    EXPECT_EQ(entries[i].method, ZIP_CM_DEFLATE);
    // The upper 16 bits hold the Unix mode, here a regular file with permissions 644.
    EXPECT_EQ(entries[i].attributes >> 16, 0100644u);
  }
  EXPECT_LT(bytes.size(), big.size() / 10);
}

}  // namespace
}  // namespace kalverin::zip
