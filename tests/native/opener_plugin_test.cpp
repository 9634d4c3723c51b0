#include "shell/opener_plugin.h"

#include <cstdlib>

#include "lib/context.h"
#include "temp_home.h"

namespace kalverin {
namespace {

// Paths go to the opener only inside a data folder's exports folder; with no "xdg-open"
// on PATH an admitted path ends in the failure to start it, a refused one never gets there.
class OpenerPathTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    savedPath_ = std::getenv("PATH");
    ::setenv("PATH", (root_ / "no-bin").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    TempHome::TearDown();
  }

  std::string open(const std::string& pathTemplate) {
    const ScopeSet scope(applicationAccess().fileScope, home_.string());
    const Opener opener(applicationAccess().openUrls, scope);
    try {
      opener.openPath(expand(pathTemplate));
      return "opened";
    } catch (const OpError& error) {
      const std::string text = error.what();
      return text.rfind("Failed to start xdg-open", 0) == 0 ? "started" : text;
    }
  }

  std::string savedPath_;
};

TEST_F(OpenerPathTest, OpensOnlyTheExportsFolderOfADataFolder) {
  writeText(home_ / "plans" / "KALVERIN_data" / "exports" / "Rig 2025-01-05.pdf", "%PDF");
  writeText(home_ / "plans" / "KALVERIN_data" / "3d files" / "run.desktop", "[Desktop Entry]");
  writeText(home_ / "notes.txt", "n");
  writeText(root_ / "outside" / "KALVERIN_data" / "exports" / "a.pdf", "%PDF");
  std::filesystem::create_directory_symlink(home_, home_ / "plans" / "KALVERIN_data" / "exports" / "home");
  const struct {
    const char* path;
    const char* answer;
  } cases[] = {
      {"{home}/plans/KALVERIN_data/exports", "started"},
      {"{home}/plans/KALVERIN_data/exports/Rig 2025-01-05.pdf", "started"},
      {"{home}/notes.txt", "Path not allowed: {home}/notes.txt"},
      {"{home}", "Path not allowed: {home}"},
      {"{home}/plans/KALVERIN_data", "Path not allowed: {home}/plans/KALVERIN_data"},
      {"{home}/plans/KALVERIN_data/3d files/run.desktop", "Path not allowed: {home}/plans/KALVERIN_data/3d files/run.desktop"},
      {"{home}/plans/KALVERIN_data/exports/home/notes.txt",
       "Path not allowed: {home}/plans/KALVERIN_data/exports/home/notes.txt"},
      {"{home}/plans/KALVERIN_data/exports/../3d files/run.desktop",
       "Path not allowed: {home}/plans/KALVERIN_data/exports/../3d files/run.desktop"},
      {"{root}/outside/KALVERIN_data/exports/a.pdf", "Path not allowed: {root}/outside/KALVERIN_data/exports/a.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(open(c.path), expand(c.answer)) << c.path;
}

}  // namespace
}  // namespace kalverin
