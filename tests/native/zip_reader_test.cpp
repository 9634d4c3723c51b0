/*
 * Builds small archives from entry descriptions, opens them through ZipReader and compares decoded
 * bytes or exact failure texts with what is expected. Control goes from opening an archive to
 * opening a member by index and then to readAll or readTo, and each stage can fail with its own
 * status or detail. Most cases write the archive into a temporary folder, while one hands the
 * bytes over directly. Members opened from one reader share its decoding budget, so the order of
 * reads matters there.
 */
#include "zip/zip_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures.h"
#include "temp_folder.h"

namespace kalverin::zip {
namespace {

using test::entry;
using test::Method;
using testing::TempFolder;
using test::zipArchive;
using test::ZipEntry;

// For archives that are expected to open: std::get throws if the result holds a failure, which
// ends the calling test. The move is needed because the reader is a part of the local result, and
// returning it plainly would ask for a copy.
ZipReader openArchive(const TempFolder& dir, const std::vector<ZipEntry>& entries) {
  auto opened = ZipReader::open(dir.write("a.zip", zipArchive(entries)));
  return std::move(std::get<ZipReader>(opened));
}

// Reads member 0 of an archive holding only `e`: the bytes as text, or the error prefixed "!".
std::string readOnly(const ZipEntry& e, std::uint64_t limit = kMemberSizeLimit) {
  TempFolder dir;
  auto opened = ZipReader::open(dir.write("a.zip", zipArchive({e})));
  // Each stage has its own prefix, so an expected text also pins where a member was refused:
  // "!open" before decoding, "!read" during it.
  if (!opened) return "!archive: " + opened.failure().detail;
  auto member = opened->openMember(0);
  if (!member) return "!open: " + member.failure().detail;
  auto bytes = member->readAll(limit);
  if (!bytes) return "!read: " + bytes.failure().detail;
  const auto& data = *bytes;
  return std::string(data.begin(), data.end());
}

TEST(ZipReader, ReadsEveryMethodItSupports) {
  const std::string text = "<GDTF>" + std::string(5000, 'x') + "</GDTF>";
  for (auto method : {Method::Stored, Method::Deflate, Method::Bzip2, Method::Zstd}) {
    SCOPED_TRACE(static_cast<int>(method));
    EXPECT_EQ(readOnly(entry("m", text, method)), text);
    // An empty member must come back as an empty text without a "!" prefix, so no method may take
    // zero bytes for an error.
    EXPECT_EQ(readOnly(entry("empty", "", method)), "");
  }
}

// Alters the finished entry before zipArchive writes it, so that a header field can disagree with
// the data. The change is a plain function pointer, which takes only lambdas that capture nothing.
ZipEntry with(ZipEntry e, void (*change)(ZipEntry&)) {
  change(e);
  return e;
}

TEST(ZipReader, RefusesMembersItCannotReadSafely) {
  const std::string text(10000, 'z');
  // The text is 10000 bytes, so the limit of 9999 is passed by a single byte. Flipping the lowest
  // bit of the checksum makes it differ whatever its value was. For "zstd garbage" the data is
  // stored plain and only then relabelled as method 93, so the decoder meets raw letters instead
  // of a frame.
  struct Case {
    const char* what;
    ZipEntry member;
    std::uint64_t limit;
    std::string expected;
  } cases[] = {
      {"encrypted", with(entry("m", text), [](ZipEntry& e) { e.flags = 1; }), kMemberSizeLimit,
       "!open: No password provided"},
      {"encrypted zstd", with(entry("m", text, Method::Zstd), [](ZipEntry& e) { e.flags = 1; }), kMemberSizeLimit,
       "!open: No password provided"},
      {"unknown method", with(entry("m", text, Method::Stored), [](ZipEntry& e) { e.method = 98; }), kMemberSizeLimit,
       "!open: Compression method not supported"},
      {"deflate checksum", with(entry("m", text), [](ZipEntry& e) { e.crc ^= 1; }), kMemberSizeLimit,
       "!read: CRC error"},
      {"zstd checksum", with(entry("m", text, Method::Zstd), [](ZipEntry& e) { e.crc ^= 1; }), kMemberSizeLimit,
       "!read: CRC error"},
      {"zstd size", with(entry("m", text, Method::Zstd), [](ZipEntry& e) { e.size = 1; }), kMemberSizeLimit,
       "!read: CRC error"},
      {"zstd garbage", with(entry("m", text, Method::Stored), [](ZipEntry& e) { e.method = 93; }), kMemberSizeLimit,
       "!read: zstd: Unknown frame descriptor"},
      {"deflate over limit", entry("m", text), 9999, "!read: member is larger than the limit of 9999 bytes"},
      {"bzip2 over limit", entry("m", text, Method::Bzip2), 100, "!read: member is larger than the limit of 100 bytes"},
      {"zstd over limit", entry("m", text, Method::Zstd), 5000, "!read: member is larger than the limit of 5000 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readOnly(c.member, c.limit), c.expected);
  }
}

TEST(ZipReader, HandsMembersOnPieceByPiece) {
  // A small archive of zeros that decompresses to megabytes: the reader holds one piece at a time.
  const std::string zeros(4 << 20, '\0');
  for (auto method : {Method::Deflate, Method::Zstd}) {
    SCOPED_TRACE(static_cast<int>(method));
    TempFolder dir;
    auto reader = openArchive(dir, {entry("models/zeros.glb", zeros, method)});
    auto member = std::get<ZipMember>(reader.openMember(0));
    // The zeros come to 4194304 bytes, so with pieces of at most 65536 bytes the sink is called at
    // least 64 times. Checking the total as well as the largest piece shows that nothing was
    // dropped to keep the pieces small.
    std::size_t total = 0, largest = 0;
    bool allZero = true;
    const auto read = member.readTo([&](std::string_view piece) -> Result<void> {
      total += piece.size();
      largest = std::max(largest, piece.size());
      allZero = allZero && piece.find_first_not_of('\0') == std::string_view::npos;
      // An empty result means success and lets the read go on to the next piece.
      return {};
    });
    EXPECT_TRUE(read);
    EXPECT_EQ(total, zeros.size());
    EXPECT_LE(largest, 64u * 1024u);
    EXPECT_TRUE(allZero);
  }
}

TEST(ZipReader, ASinkThatFailsStopsTheRead) {
  TempFolder dir;
  auto reader = openArchive(dir, {entry("m", std::string(300000, 'q'))});
  auto member = std::get<ZipMember>(reader.openMember(0));
  int pieces = 0;
  // At 64 KiB a piece, 300000 bytes would take at least five calls, so a count of one shows that
  // the first failure ended the read. The sink's own text has to come back unchanged.
  const auto read = member.readTo([&](std::string_view) -> Result<void> {
    ++pieces;
    return Failure{"No space left on device"};
  });
  ASSERT_FALSE(read);
  EXPECT_EQ(read.failure().detail, "No space left on device");
  EXPECT_EQ(pieces, 1);
}

TEST(ZipReader, DeclaredSizesAreNotTrusted) {
  // A member that claims 4 GiB decompresses to its real bytes and fails on the mismatch.
  for (auto method : {Method::Stored, Method::Deflate, Method::Zstd}) {
    SCOPED_TRACE(static_cast<int>(method));
    auto result = readOnly(with(entry("m", "short", method), [](ZipEntry& e) { e.size = 0xffffffffu; }));
    // Searching backwards from position 0 can match only at the start, so this asks for a leading
    // "!" and accepts a failure from any stage, with the result shown when there is none.
    EXPECT_EQ(result.rfind("!", 0), 0u) << result;
  }
}

TEST(ZipReader, NeverDecodesPastTheDeclaredSize) {
  const std::string text(10000, 'z');
  for (auto method : {Method::Deflate, Method::Bzip2, Method::Zstd}) {
    SCOPED_TRACE(static_cast<int>(method));
    // The 10000 bytes are declared as 100. The read has to fail as a whole instead of returning
    // the first 100 bytes as if they were the member.
    EXPECT_EQ(readOnly(with(entry("m", text, method), [](ZipEntry& e) { e.size = 100; })), "!read: CRC error");
  }
}

// Members that decode to far more than the archive holds: what a few kilobytes may
// claim is bounded by the archive's size, across all the members read from it.
TEST(ZipReader, BoundsWhatTheMembersOfAnArchiveDecodeTo) {
  const std::string overBudget = "!read: the archive's members decode to more than 100 times its size";
  EXPECT_EQ(readOnly(entry("m", std::string(20 << 20, '\0'))), overBudget);

  TempFolder dir;
  const std::string half(10 << 20, '\0');
  auto reader = openArchive(dir, {entry("a", half), entry("b", half)});
  // Uses the one reader captured by reference, so what an earlier call decoded still counts
  // against the next one.
  auto readMember = [&](std::uint64_t index) -> std::string {
    auto member = std::get<ZipMember>(reader.openMember(index)).readAll();
    if (!member) return "!read: " + member.failure().detail;
    return std::to_string(std::get<Bytes>(member).size());
  };
  // Member 0 has to be read first. Its 10485760 bytes fit the budget alone, but together with
  // member 1 they make 20971520, the same amount that was refused above as a single member.
  EXPECT_EQ(readMember(0), std::to_string(half.size()));
  EXPECT_EQ(readMember(1), overBudget);
}

TEST(ZipReader, OpeningReportsWhichStageFailed) {
  TempFolder dir;
  // The status tells a file that could not be opened from one that opened but is no archive. The
  // first path is never written, so the system's own error text is expected.
  struct Case {
    std::filesystem::path path;
    FailureStatus stage;
    std::string text;
  } cases[] = {
      {dir.path() / "absent.gdtf", FailureStatus::CannotOpen, "No such file or directory"},
      {dir.write("text.gdtf", "not a zip archive at all, just some text"), FailureStatus::Malformed,
       "Not a zip archive"},
  };
  for (const auto& c : cases) {
    auto opened = ZipReader::open(c.path);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.failure().status, c.stage);
    EXPECT_EQ(opened.failure().detail, c.text);
  }
}

TEST(ZipReader, FindsMembersByExactStoredName) {
  TempFolder dir;
  // Indexes follow the order of this list, so the repeated name stands at 1 and 3, and find has to
  // return the first of them.
  auto reader = openArchive(dir, {entry("models/", ""), entry("models/Head.glb", "h"), entry("description.xml", "d"),
                                  entry("models/Head.glb", "second of the name")});
  EXPECT_EQ(reader.memberCount(), 4u);
  EXPECT_EQ(reader.find("models/Head.glb"), 1u);
  EXPECT_EQ(reader.memberName(1), "models/Head.glb");
  EXPECT_EQ(reader.find("description.xml"), 2u);
  EXPECT_EQ(reader.find("Description.xml"), std::nullopt);
  // The explicit length of 17 keeps the zero byte and the "x" after the 15 letters of the name. A
  // lookup that stopped at the zero byte would wrongly find member 2.
  EXPECT_EQ(reader.find(std::string("description.xml\0x", 17)), std::nullopt);
  EXPECT_EQ(ZipReader::notFoundText(), "No such file");
  EXPECT_TRUE(isDirectoryName("models/"));
  EXPECT_TRUE(isDirectoryName("models\\"));
  EXPECT_FALSE(isDirectoryName("models/Head.glb"));
}

TEST(ZipReader, ReadsAnArchiveHeldInMemory) {
  const std::string bytes = zipArchive({entry("description.xml", "<GDTF/>")});
  auto opened = ZipReader::openBytes(bytes);
  ASSERT_TRUE(std::holds_alternative<ZipReader>(opened));
  auto& reader = std::get<ZipReader>(opened);
  ASSERT_EQ(reader.find("description.xml"), 0u);
  auto member = reader.openMember(0);
  auto read = std::get<ZipMember>(member).readAll();
  EXPECT_EQ(std::string(std::get<Bytes>(read).begin(), std::get<Bytes>(read).end()), "<GDTF/>");

  auto refused = ZipReader::openBytes("<!DOCTYPE html><html></html>");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().status, FailureStatus::Malformed);
  EXPECT_EQ(refused.failure().detail, "Not a zip archive");
  // No bytes at all read as an archive without members.
  auto empty = ZipReader::openBytes("");
  ASSERT_TRUE(std::holds_alternative<ZipReader>(empty));
  EXPECT_EQ(std::get<ZipReader>(empty).memberCount(), 0u);
}

}  // namespace
}  // namespace kalverin::zip
