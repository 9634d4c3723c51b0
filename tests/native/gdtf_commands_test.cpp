/*
 * Runs the commands of gdtfCommands() by name and compares their answers, successes and rejections
 * alike. Archives are built from chosen members, some with altered headers, written into a
 * temporary folder and handed over by path. call() folds an answer into one string, so a rejection
 * where a success was due shows up in the same comparison; tests that need the raw text or the
 * bytes beside it use the command runner directly. Primitive models come from a resource folder
 * instead, which a small AppHandle supplies.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "command_runner.h"
#include "commands/gdtf.h"
#include "fixtures.h"
#include "gdtf/simplified_document.h"

namespace kalverin {
namespace {

using test::entry;
using test::Method;
using test::zipArchive;
using test::ZipEntry;
using testing::TempFolder;

// Gives the commands a resource folder of the test's choosing. An empty path stands for a folder
// that is not known, and read_primitive_model must then reject instead of looking in the working
// directory.
class ResourceFolder : public AppHandle {
 public:
  explicit ResourceFolder(std::filesystem::path dir) : dir_(std::move(dir)) {}
  std::filesystem::path resourceDir() const override { return dir_; }
  // Holds no path, yet counts as a result and not as an error.
  Result<std::optional<std::string>> pickFolder() override { return std::optional<std::string>(); }

 private:
  std::filesystem::path dir_;
};

// Runs a command; the answer as compact JSON, or "!" and the rejection.
std::string call(const std::string& name, const Json& args, AppHandle* app = nullptr) {
  // json() puts member bytes into the answer as a list of numbers, so the cases below can spell
  // them out; text() leaves only a mark in their place.
  auto answer = testing::runCommand(gdtfCommands(), name, args, app);
  return answer.ok() ? answer.json().dump() : "!" + answer.errorText();
}

// Works on its own copy, so an entry can be altered inside a member list. The plain function
// pointer takes lambdas only if they capture nothing.
ZipEntry changed(ZipEntry e, void (*change)(ZipEntry&)) {
  change(e);
  return e;
}

// Members are sorted by folder, with case counting: "Models/Head.glb" is no model. Names ending in
// a slash or a backslash are folders and are left out, and a thumbnail counts only at the top of
// the archive. In the second case the SVG thumbnail wins although the PNG comes first.
TEST(GdtfCommands, ExtractListsModelsWheelsAndThumbnail) {
  TempFolder dir;
  struct Case {
    std::vector<ZipEntry> members;
    std::string resources;
  } cases[] = {
      {{entry("models/gltf/Head.glb", "glb"), entry("models/3ds/", ""), entry("wheels/gobo1.png", "png"),
        entry("thumbnail.png", "png"), entry("Models/Head.glb", "x"), entry("res/thumbnail.png", "x"),
        entry("wheels\\", ""), entry("a.txt", "x")},
       R"({"models":["models/gltf/Head.glb"],"wheels":["wheels/gobo1.png"],"textures":[],"thumbnail":"thumbnail.png"})"},
      {{entry("thumbnail.png", "png"), entry("models/m.3ds", "3ds", Method::Zstd), entry("thumbnail.svg", "svg")},
       R"({"models":["models/m.3ds"],"wheels":[],"textures":[],"thumbnail":"thumbnail.svg"})"},
      {{entry("description.xml", "<GDTF/>", Method::Bzip2)},
       R"({"models":[],"wheels":[],"textures":[],"thumbnail":null})"},
  };
  for (const auto& c : cases) {
    // Each case writes the same file name again. The path goes into the expected JSON as it is, so
    // it must hold no character that JSON escapes.
    auto path = dir.write("f.gdtf", zipArchive(c.members));
    EXPECT_EQ(call("extract_gdtf_resources", {{"path", path}}),
              R"({"success":true,"extractDir":")" + path + R"(","resources":)" + c.resources +
                  R"(,"unreadable":[],"error":null})");
  }
}

// One unreadable member no longer costs the archive its other resources.
TEST(GdtfCommands, ExtractLeavesOutUnreadableMembersAndNamesThem) {
  TempFolder dir;
  // Bit 0 of a zip member's flags marks it as encrypted, and no password is given here.
  auto locked = [](ZipEntry& e) { e.flags = 1; };
  auto unknownMethod = [](ZipEntry& e) { e.method = 98; };
  // Of the five members two are listed and two are named as unreadable, in archive order. The
  // locked "notes.txt" appears nowhere, because it would not have been a resource even if it could
  // be read.
  auto path = dir.write(
      "f.gdtf", zipArchive({entry("models/a.glb", "a"), changed(entry("thumbnail.png", "png", Method::Stored), unknownMethod),
                            changed(entry("models/lock.glb", "l"), locked), entry("wheels/w.png", "w"),
                            changed(entry("notes.txt", "x"), locked)}));
  EXPECT_EQ(call("extract_gdtf_resources", {{"path", path}}),
            R"({"success":true,"extractDir":")" + path +
                R"(","resources":{"models":["models/a.glb"],"wheels":["wheels/w.png"],"textures":[],"thumbnail":null},)"
                R"("unreadable":[{"name":"thumbnail.png","reason":"Compression method not supported"},)"
                R"({"name":"models/lock.glb","reason":"No password provided"}],"error":null})");
}

TEST(GdtfCommands, ArchiveCommandsRejectFilesTheyCannotOpen) {
  TempFolder dir;
  auto absent = (dir.path() / "absent.gdtf").string();
  auto text = dir.write("text.gdtf", "plain text, no archive");
  // The commands differ in the key that holds the archive's path. "filePath" is sent to all three,
  // though only read_gdtf_file has a use for it.
  for (const auto& [name, key] : {std::pair{"extract_gdtf_resources", "path"}, std::pair{"parse_gdtf_file", "path"},
                                  std::pair{"read_gdtf_file", "gdtfPath"}}) {
    SCOPED_TRACE(name);
    // A file that cannot be opened and a file that opens but is no archive are told apart by the
    // start of the message.
    EXPECT_EQ(call(name, {{key, absent}, {"filePath", "x"}}), "!Failed to open GDTF file: No such file or directory");
    EXPECT_EQ(call(name, {{key, text}, {"filePath", "x"}}), "!Failed to read GDTF archive: Not a zip archive");
  }
}

TEST(GdtfCommands, ReadGdtfFileAnswersBytesOrRejects) {
  TempFolder dir;
  auto path = dir.write("f.gdtf", zipArchive({entry("models/a.glb", "AB\xff"), entry("models/empty.glb", ""),
                                              entry("models/z.glb", "zz", Method::Zstd),
                                              changed(entry("models/bad.glb", "bad"), [](ZipEntry& e) { e.crc ^= 1; }),
                                              changed(entry("models/lock.glb", "l"), [](ZipEntry& e) { e.flags = 1; })}));
  // A member that is absent or locked fails when it is opened and is answered as not found; one
  // with a wrong checksum opens and fails only while it is read, so its message differs. Flipping
  // one bit of the stored CRC is enough for that. Bytes are answered unsigned, so "AB\xff" becomes
  // 65, 66, 255, and an empty member is a success with an empty list.
  struct Case {
    std::string member;
    std::string answer;
  } cases[] = {
      {"models/a.glb", R"({"success":true,"data":[65,66,255],"error":null})"},
      {"models/empty.glb", R"({"success":true,"data":[],"error":null})"},
      {"models/z.glb", R"({"success":true,"data":[122,122],"error":null})"},
      {"models/A.glb", "!File not found in GDTF: No such file"},
      {"models/lock.glb", "!File not found in GDTF: No password provided"},
      {"models/bad.glb", "!Failed to read file from GDTF: CRC error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    EXPECT_EQ(call("read_gdtf_file", {{"gdtfPath", path}, {"filePath", c.member}}), c.answer);
  }
}

TEST(GdtfCommands, MemberBytesTravelBesideTheAnswersText) {
  // No list of numbers is written: the text marks where the bytes go, which wait in a memory file.
  TempFolder dir;
  // 3 MiB of zeros, which a list would turn into more than six million characters.
  const std::string zeros(3 << 20, '\0');
  auto path = dir.write("f.gdtf", zipArchive({entry("models/zeros.glb", zeros)}));
  const auto answer = testing::runCommand(gdtfCommands(), "read_gdtf_file", {{"gdtfPath", path}, {"filePath", "models/zeros.glb"}});
  ASSERT_TRUE(answer.ok()) << answer.errorText();
  EXPECT_EQ(answer.text(), R"({"success":true,"data":{"$bytes":true},"error":null})");
  // Must stop the test when there are no bytes, as the next line follows the pointer.
  ASSERT_TRUE(answer.bytes());
  EXPECT_EQ(answer.bytes()->view(), zeros);
}

TEST(GdtfCommands, ParseAnswersTheSimplifiedDescription) {
  TempFolder dir;
  // Quotes, backslashes and control characters are escaped twice in the answer: in the document and in its text.
  const std::string xml =
      "\xEF\xBB\xBF<?xml version=\"1.0\"?><GDTF><FixtureType Name=\"Spot &quot;A&quot; \\ &#9;&#10;\xC3\xA9\"/></GDTF>";
  // 20,000 models, each name with an entity to decode, make a description far larger than the
  // other cases.
  std::string large = "<GDTF><FixtureType Name=\"Large\"><Models>";
  for (int i = 0; i < 20000; ++i) large += "<Model Name=\"M&amp;" + std::to_string(i) + "\"/>";
  large += "</Models></FixtureType></GDTF>";
  // The successes take their data from the simplifier itself, so they check how the command
  // unpacks and wraps the document, not what is in it. A locked description is answered like an
  // absent one, while a wrong checksum is a read failure. The UTF-16 text needs its length of 6
  // given, since it holds zero bytes that would otherwise end the string.
  struct Case {
    std::vector<ZipEntry> members;
    std::string answer;
  } cases[] = {
      {{entry("description.xml", xml)},
       Json{{"success", true}, {"data", *gdtf::simplify_gdtf_xml(xml)}, {"error", nullptr}}.dump()},
      {{entry("description.xml", xml, Method::Zstd)},
       Json{{"success", true}, {"data", *gdtf::simplify_gdtf_xml(xml)}, {"error", nullptr}}.dump()},
      {{entry("description.xml", large)},
       Json{{"success", true}, {"data", *gdtf::simplify_gdtf_xml(large)}, {"error", nullptr}}.dump()},
      {{entry("models/a.glb", "a"), entry("Description.xml", xml)}, "!description.xml not found in GDTF file"},
      {{changed(entry("description.xml", xml), [](ZipEntry& e) { e.flags = 1; })},
       "!description.xml not found in GDTF file"},
      {{changed(entry("description.xml", xml), [](ZipEntry& e) { e.crc ^= 1; })},
       "!Failed to read description.xml: CRC error"},
      {{entry("description.xml", std::string("\xFF\xFE<\0G\0", 6))},
       "!Failed to read description.xml: stream did not contain valid UTF-8"},
      {{entry("description.xml", "<GDTF><FixtureType><Geometries><Lamp/></Geometries></FixtureType></GDTF>")},
       "!Failed to parse GDTF XML: unknown variant `Lamp`, expected one of `Geometry`"},
  };
  for (const auto& c : cases) {
    auto path = dir.write("f.gdtf", zipArchive(c.members));
    auto answer = call("parse_gdtf_file", {{"path", path}});
    // Only the start is compared, because the last case leaves out the long list of names that
    // follows "Geometry". A success is still checked in full: its expected text ends with the
    // closing brace of the JSON.
    EXPECT_EQ(answer.substr(0, c.answer.size()), c.answer);
  }
  auto commands = gdtfCommands();
  auto parse =
      std::find_if(commands.begin(), commands.end(), [](const auto& c) { return c.name == "parse_gdtf_file"; });
  // Pins where the command is set to run, which no answer would show.
  EXPECT_EQ(parse->runs, Runs::Archive);
}

// The answers for fixture types of other programs, byte for byte as the program wrote them
// when they were kept: reading or writing faster changes none of them.
TEST(GdtfCommands, ParseAnswersRealFixtureTypesByteForByte) {
  // Each name is the stem of both the archive and its kept answer, so a new case needs the two
  // files under one name.
  for (const std::string name : {"Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision",
                                 "Robe_Lighting@Robin_Tetra2@04062021",
                                 "Test@Channel_Layout_Test_v1-2@replicated_v1-1_channel_layout_test"}) {
    const Answer answer = testing::runCommand(
        gdtfCommands(), "parse_gdtf_file", {{"path", std::string(KALVERIN_TESTDATA_DIR) + "/gdtf/" + name + ".gdtf"}});
    ASSERT_TRUE(answer.ok()) << name << ": " << answer.errorText();
    // Compares the text before any JSON parsing, so a change in key order, escaping or number
    // format fails too, even where the values stay equal.
    EXPECT_EQ(answer.text(), testing::readAll(std::string(KALVERIN_NATIVE_TEST_DIR) + "/golden/" + name + ".answer.json"))
        << name;
  }
}

TEST(GdtfCommands, PrimitiveModelsComeOnlyFromTheirFolder) {
  TempFolder dir;
  dir.write("gdtf-primitives/1.0/cube.3ds", "MM");
  dir.write("secret.3ds", "no");
  ResourceFolder app(dir.path());
  // Names with "..", a backslash or a zero byte are refused before any file is touched, and so are
  // absolute paths, which would replace the folder when joined to it. The check for ".." is on the
  // text, so even the harmless "a..b.3ds" is refused. The zero byte sits after the 12 characters
  // of a name that exists: a C call would stop there and open the cube.
  struct Case {
    std::string name;
    std::string answer;
  } cases[] = {
      {"1.0/cube.3ds", R"({"success":true,"data":[77,77],"error":null})"},
      {"../secret.3ds", "!Invalid primitive model name: ../secret.3ds"},
      {"a..b.3ds", "!Invalid primitive model name: a..b.3ds"},
      {(dir.path() / "secret.3ds").string(), "!Invalid primitive model name: " + (dir.path() / "secret.3ds").string()},
      {"1.0\\cube.3ds", "!Invalid primitive model name: 1.0\\cube.3ds"},
      {std::string("1.0/cube.3ds\0.x", 15), "!Invalid primitive model name: " + std::string("1.0/cube.3ds\0.x", 15)},
      {"1.0/missing.3ds", "!Failed to read primitive model '1.0/missing.3ds': No such file or directory"},
      {"1.0", "!Failed to read primitive model '1.0': Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(call("read_primitive_model", {{"name", c.name}}, &app), c.answer);
  }
  // A valid name, so the rejection can come only from the empty folder.
  ResourceFolder unknown("");
  EXPECT_EQ(call("read_primitive_model", {{"name", "1.0/cube.3ds"}}, &unknown),
            "!Failed to resolve primitive resource '1.0/cube.3ds': the resource folder is not known");
}

TEST(GdtfCommands, ShipsEveryPrimitiveTheFrontEndAsksFor) {
  ResourceFolder app(KALVERIN_RESOURCE_DIR);
  for (const char* name :
       {"1.0/primitivetype_base.3ds", "1.0/primitivetype_yoke.3ds", "1.0/primitivetype_head.3ds",
        "1.0/primitivetype_scanner.3ds", "1.0/primitivetype_conventional.3ds", "1.1/primitivetype_base_1.1.3ds",
        "1.1/primitivetype_scanner_1.1.3ds", "1.1/primitivetype_conventional_1.1.3ds"}) {
    SCOPED_TRACE(name);
    // A rejection starts with "!" and is no JSON, so it already fails at this parse.
    auto answer = Json::parse(call("read_primitive_model", {{"name", name}}, &app));
    ASSERT_TRUE(answer["success"]);
    // A 3DS file: a main chunk (0x4D4D) whose length is the file's.
    const auto& data = answer["data"];
    // The chunk header takes 6 bytes, two for the id and four for the length, so the reads below
    // stay inside the list.
    ASSERT_GT(data.size(), 6u);
    EXPECT_EQ(data[0], 0x4D);
    EXPECT_EQ(data[1], 0x4D);
    // The length is little-endian: bytes 0x10, 0x27, 0x00 give 0x2710, or 10,000. Three of its
    // four bytes are enough for files below 16 MiB. The shifts bind tighter than the "|".
    EXPECT_EQ(data[2].get<unsigned>() | data[3].get<unsigned>() << 8 | data[4].get<unsigned>() << 16, data.size());
  }
}

}  // namespace
}  // namespace kalverin
