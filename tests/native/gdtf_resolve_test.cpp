/*
 * Runs the resolve_gdtf_specs command on temporary folders and compares its whole answer, an
 * object from each resolved spec, spelled as it was asked, to the path of the file found. A spec
 * that finds nothing has no key in that object, so comparing whole objects also catches unwanted
 * matches. The tests go through the resolve helper, which expects the command to succeed even when
 * nothing is found.
 */
#include "commands/gdtf_resolve.h"

#include <gtest/gtest.h>

#include "command_runner.h"

namespace kalverin {
namespace {

namespace fs = std::filesystem;
using testing::runCommand;
using testing::TempFolder;
using testing::writeAll;

const CommandFamily kResolve = gdtfResolveCommands();

// A failed command is recorded by EXPECT_TRUE, which does not stop the test. Success is therefore
// checked on each call, including those whose expected answer is an empty object.
Json resolve(const fs::path& dir, const std::vector<std::string>& specs) {
  const Answer answer = runCommand(kResolve, "resolve_gdtf_specs", {{"dir", dir.string()}, {"specs", specs}});
  EXPECT_TRUE(answer.ok());
  return answer.json();
}

TEST(ResolveGdtfSpecs, ForgivesFoldersCaseSpacesAndTheMissingExtension) {
  TempFolder dir;
  writeAll(dir.path() / "Maker Spot 300.gdtf", "zip");
  writeAll(dir.path() / "Other.gdtf", "zip");
  const std::string path = (dir.path() / "Maker Spot 300.gdtf").string();
  const std::vector<std::string> spellings = {
      "Maker Spot 300.gdtf",           "Maker Spot 300",      "gdtf/Maker Spot 300.gdtf",
      "C:\\show\\Maker Spot 300.gdtf", "maker spot 300.GDTF", " Maker Spot 300 .gdtf",
  };
  std::vector<std::string> specs = spellings;
  // The repeated "Maker Spot 300" must not change the answer, as both share one key. "Maker Spot
  // 3" is a mere prefix of the file's name and must stay unresolved, like the unknown one.
  specs.insert(specs.end(), {"Unknown Wash.gdtf", "Maker Spot 300", "Maker Spot 3"});
  Json expected = Json::object();
  for (const auto& spec : spellings) expected[spec] = path;
  EXPECT_EQ(resolve(dir.path(), specs), expected);
}

struct ResolveCase {
  const char* label;
  std::vector<std::string> files;
  std::vector<std::string> folders;
  std::string spec;
  const char* resolvesTo;  // a file name in the folder, or nullptr
};

// The rows show that one extension is taken off, not all: "a.gdtf.GDTF" finds A.gdtf.gdtf, but
// "A.gdtf" does not. A folder never counts as a result, yet it must not hide a file that matches
// by another rule. The row with dir.GDTF beside Dir.gdtf needs a file system that tells upper and
// lower case apart.
TEST(ResolveGdtfSpecs, ResolvesOnlyToRegularFilesByTheLookupRules) {
  const std::vector<ResolveCase> cases = {
      {"Unicode case and white space", {"Ünïcode Wash.gdtf"}, {}, "\u00A0ünïcode wash\u2003.GDTF", "Ünïcode Wash.gdtf"},
      {"double extension is one key", {"A.gdtf.gdtf"}, {}, "A.gdtf", nullptr},
      {"double extension through the index", {"A.gdtf.gdtf"}, {}, "a.gdtf.GDTF", "A.gdtf.gdtf"},
      {"capital extension skips the added one", {"Beam.gdtf"}, {}, "BEAM.GDTF", "Beam.gdtf"},
      {"folder named like a fixture type", {}, {"Dir.gdtf"}, "dir.gdtf", nullptr},
      {"folder in the way of the added extension", {}, {"Dir.gdtf"}, "Dir", nullptr},
      {"folder beside a file of the same key", {"dir.GDTF"}, {"Dir.gdtf"}, "DIR", "dir.GDTF"},
      {"spec naming a folder, file behind the extension", {"Wash.gdtf"}, {"Wash"}, "Wash", "Wash.gdtf"},
      {"empty base name finds .gdtf", {".gdtf"}, {}, "fixtures/", ".gdtf"},
      {"empty base name finds nothing else", {"X.gdtf"}, {}, "fixtures/", nullptr},
      {"extension alone is not a name", {"x.gdtf"}, {}, ".gdtf", nullptr},
  };
  for (const auto& c : cases) {
    // A new folder for each row keeps one row's files from answering the next row's spec.
    TempFolder dir;
    for (const auto& file : c.files) writeAll(dir.path() / file, "zip");
    for (const auto& folder : c.folders) fs::create_directory(dir.path() / folder);
    Json expected = Json::object();
    // With a null resolvesTo the expected object stays empty: unresolved means an absent key, not
    // a null value.
    if (c.resolvesTo) expected[c.spec] = (dir.path() / c.resolvesTo).string();
    EXPECT_EQ(resolve(dir.path(), {c.spec}), expected) << c.label;
  }
}

TEST(ResolveGdtfSpecs, FollowsLinksAndNeverFailsOnAMissingFolder) {
  TempFolder dir, elsewhere;
  writeAll(elsewhere.path() / "Real.gdtf", "zip");
  fs::create_symlink(elsewhere.path() / "Real.gdtf", dir.path() / "Linked.gdtf");
  fs::create_symlink(elsewhere.path() / "gone.gdtf", dir.path() / "Broken.gdtf");
  // The answer gives the link's own path, not that of its target. A link without a target is left
  // out both by its exact name and by the name without extension.
  EXPECT_EQ(resolve(dir.path(), {"linked", "Broken.gdtf", "broken"}),
            Json({{"linked", (dir.path() / "Linked.gdtf").string()}}));
  // A missing folder gives an empty answer, not an error, and so does an empty list of specs.
  EXPECT_EQ(resolve(dir.path() / "missing", {"Linked.gdtf"}), Json::object());
  EXPECT_EQ(resolve(dir.path(), {}), Json::object());
}

}  // namespace
}  // namespace kalverin
