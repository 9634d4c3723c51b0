/*
 * Checks ScopeSet against real folders and symlinks: admit gives back the resolved path when it
 * lies in the home folder or in something allowed later, and nothing otherwise. The fixture builds
 * one tree under root_ with tempting neighbours beside the home folder, and the tables write paths
 * with {home} and {root} for expand to fill in. The last test puts localFilePathFromUri in front
 * of admit.
 */
#include "shell/scope.h"

#include "shell/origins.h"
#include "temp_home.h"

namespace kalverin {
namespace {

namespace fs = std::filesystem;

class ScopeTest : public TempHome {
 protected:
  void SetUp() override {
    // Has to run first, since it sets root_ and home_, from which the paths below are built.
    TempHome::SetUp();
    writeText(home_ / "docs" / "a.txt", "a");
    writeText(root_ / "outside" / "secret.txt", "s");
    // ann2 begins like the home folder ann, so comparing the two paths as plain string prefixes
    // would let it in.
    writeText(root_ / "home" / "ann2" / "b.txt", "b");
    fs::create_directory_symlink(root_ / "outside", home_ / "out");
    fs::create_directory_symlink(home_ / "docs", home_ / "in");
    // The target is not created, so a check that stops at the missing file would overlook where a
    // write through the link ends up.
    fs::create_symlink(root_ / "outside" / "new.txt", home_ / "dangling");
  }
  ScopeSet homeScope() const { return ScopeSet({"$HOME", "$HOME/**"}, home_.string()); }
};

// A ".." is applied after the links before it are followed. In {home}/out/../home/ann/docs/a.txt,
// out becomes {root}/outside, its parent is {root}, and the rest leads back into the home folder;
// tidying the text first would give {home}/home/ann/docs/a.txt.
TEST_F(ScopeTest, AdmitsTheHomeFolderAndBelowAfterResolving) {
  const struct {
    const char* path;
    // Target follows a link in the last segment too. Entry keeps that segment as it stands but
    // still follows those before it, so out passes as an entry while out/secret.txt does not.
    Resolve mode;
    const char* resolved;  // empty: refused
  } cases[] = {
      {"{home}", Resolve::Target, "{home}"},
      {"{home}/", Resolve::Target, "{home}"},
      {"{home}/docs/a.txt", Resolve::Target, "{home}/docs/a.txt"},
      {"{home}/./docs/./a.txt", Resolve::Target, "{home}/docs/a.txt"},
      {"{home}//docs//a.txt", Resolve::Target, "{home}/docs/a.txt"},
      {"{home}/docs/new.txt", Resolve::Target, "{home}/docs/new.txt"},
      {"{home}/new/deeper/x.txt", Resolve::Target, "{home}/new/deeper/x.txt"},
      {"{home}/in/a.txt", Resolve::Target, "{home}/docs/a.txt"},
      {"{home}/%2e%2e/ann2", Resolve::Target, "{home}/%2e%2e/ann2"},  // a plain name in a file path
      // whole segments: the sibling whose name starts alike is outside
      {"{home}2/b.txt", Resolve::Target, ""},
      {"{root}/home/ann2", Resolve::Target, ""},
      // traversal
      {"{home}/..", Resolve::Target, ""},
      {"{home}/../ann2/b.txt", Resolve::Target, ""},
      {"{home}/docs/../../ann2/b.txt", Resolve::Target, ""},
      {"{home}/docs/../a.txt", Resolve::Target, "{home}/a.txt"},
      // symlinks are followed before the check, as the kernel walks them
      {"{home}/out/secret.txt", Resolve::Target, ""},
      {"{home}/out/new.txt", Resolve::Target, ""},
      {"{home}/out/../home/ann/docs/a.txt", Resolve::Target, "{home}/docs/a.txt"},
      {"{home}/missing/../out/secret.txt", Resolve::Target, ""},
      {"{home}/dangling", Resolve::Target, ""},
      // the entry itself for remove and rename: a link inside the home folder is inside
      {"{home}/out", Resolve::Entry, "{home}/out"},
      {"{home}/out", Resolve::Target, ""},
      {"{home}/out/secret.txt", Resolve::Entry, ""},
      {"{home}/in/..", Resolve::Entry, "{home}"},
      // not a path of the home folder at all
      {"{root}/outside/secret.txt", Resolve::Target, ""},
      {"/", Resolve::Target, ""},
      {"docs/a.txt", Resolve::Target, ""},
      {"", Resolve::Target, ""},
  };
  const ScopeSet scope = homeScope();
  for (const auto& c : cases) {
    const auto admitted = scope.admit(expand(c.path), c.mode);
    const std::string expected = expand(c.resolved);
    EXPECT_EQ(admitted ? admitted->string() : "", expected) << c.path;
  }
}

TEST_F(ScopeTest, PicksJoinTheScope) {
  writeText(root_ / "mnt" / "shows" / "show.json", "{}");
  writeText(root_ / "mnt" / "shows-old" / "x.json", "{}");
  writeText(root_ / "picked" / "plot.pdf", "%PDF");
  writeText(root_ / "picked" / "other.pdf", "%PDF");
  ScopeSet scope = homeScope();
  // The flag says whether the scope reaches below the path: with true, shows/new/deep.json passes
  // though it does not exist; with false, plot.pdf/x is refused.
  scope.allow(expand("{root}/mnt/shows"), true);
  scope.allow(expand("{root}/picked/plot.pdf"), false);
  scope.allow(expand("{root}/save/new.json"), false);  // a save pick that does not exist yet
  const struct {
    const char* path;
    bool allowed;
  } cases[] = {
      {"{root}/mnt/shows", true},
      {"{root}/mnt/shows/show.json", true},
      {"{root}/mnt/shows/new/deep.json", true},
      {"{root}/mnt/shows/../shows-old/x.json", false},
      {"{root}/mnt/shows-old/x.json", false},
      {"{root}/mnt", false},
      {"{root}/picked/plot.pdf", true},
      {"{root}/picked/plot.pdf/x", false},
      {"{root}/picked/other.pdf", false},
      {"{root}/picked", false},
      {"{root}/save/new.json", true},
      {"{root}/save/other.json", false},
      {"{home}/docs/a.txt", true},
  };
  for (const auto& c : cases) EXPECT_EQ(scope.admit(expand(c.path)).has_value(), c.allowed) << c.path;
}

TEST_F(ScopeTest, AHomeBehindASymlinkMatchesItsRealPath) {
  fs::create_directory_symlink(home_, root_ / "home-link");
  // The scope gets the link's path while candidates are compared resolved, so the home folder in
  // the pattern must be resolved too, or neither spelling would match.
  const ScopeSet scope({"$HOME/**"}, (root_ / "home-link").string());
  EXPECT_TRUE(scope.admit(expand("{home}/docs/a.txt")));
  EXPECT_TRUE(scope.admit(expand("{root}/home-link/docs/a.txt")));
  EXPECT_FALSE(scope.admit(expand("{home}"))) << "\"$HOME/**\" holds what is below, not the folder itself";
  EXPECT_FALSE(scope.admit(expand("{root}/outside/secret.txt")));
}

// Escapes count as the characters they stand for: %2E%2E%2F%2E%2E climbs from {home} to {root},
// where outside/secret.txt does exist, so that refusal is not due to a missing file.
TEST_F(ScopeTest, LocalFileAddressesAreDecodedBeforeTheCheck) {
  writeText(home_ / "3d files" / "truss 1.glb", "glTF");
  const struct {
    const char* uri;
    bool allowed;
  } cases[] = {
      {"kalverin-file://localhost{home}/3d%20files/truss%201.glb", true},
      {"kalverin-file://localhost{home}/3d%20files/truss%201.glb?v=2#x", true},
      {"kalverin-file://localhost{home}/%2e%2e/ann2/b.txt", false},
      {"kalverin-file://localhost{home}/%2E%2E%2F%2E%2E/outside/secret.txt", false},
      {"kalverin-file://localhost{home}/docs%2F..%2F..%2Fann2%2Fb.txt", false},
      {"kalverin-file://localhost{home}/out/secret.txt", false},
      {"kalverin-file://localhost{home}/docs/a.txt%00.glb", false},
      {"kalverin-file://localhost{home}/docs/a%2", false},
  };
  const ScopeSet scope({"$HOME/**"}, home_.string());
  for (const auto& c : cases) {
    const auto path = localFilePathFromUri(expand(c.uri));
    EXPECT_EQ(path && scope.admit(*path), c.allowed) << c.uri;
  }
}

}  // namespace
}  // namespace kalverin
