/*
 * Asks the opener about paths and links under the application's own rules, inside a temporary
 * home. The fixture's exports_ ties the parts together: a test names the data folder on it, the
 * file plug-in is registered with it and each opener is made from it. The order of steps is
 * therefore part of each case: name the folder, write as the page, then ask. Nothing is really
 * launched, because PATH is pointed at a folder without xdg-open, and the text of the failure
 * tells admitted paths from refused ones.
 */
#include "shell/opener_plugin.h"

#include <cstdlib>
#include <memory>

#include "lib/context.h"
#include "openable_urls.h"
#include "recording_reply.h"
#include "shell/fs_plugin.h"
#include "temp_home.h"

namespace kalverin {
namespace {

// The opener as the page reaches it, beside the file plug-in that writes the page's files;
// with no "xdg-open" on PATH an admitted path ends in the failure to start it, a refused one
// never gets there.
class OpenerTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // Copied into a string before setenv, which may invalidate the pointer getenv returned;
    // TearDown puts this value back.
    savedPath_ = std::getenv("PATH");
    ::setenv("PATH", (root_ / "no-bin").c_str(), 1);
    scope_ = std::make_unique<ScopeSet>(applicationAccess().fileScope, home_.string());
    router_ = std::make_unique<PluginRouter>(GrantChecker(applicationAccess().grants));
    addFsOperations(*router_, *scope_, exports_);
  }
  void TearDown() override {
    // The router goes first, while the scope and exports its file operations were registered with
    // still exist and before the base class tears down the home.
    router_.reset();
    ::setenv("PATH", savedPath_.c_str(), 1);
    TempHome::TearDown();
  }

  // Made anew for each question, so an answer reflects the data folder and the written files as
  // they stand at that moment.
  Opener opener() const { return Opener(applicationAccess().openUrls, *scope_, exports_); }

  // Turns the outcome into a word the tables can compare. An admitted path gives "started", since
  // only the launch failed; a refusal gives its full message, so the tables check the wording as
  // well. "opened" would mean a program really was launched, and no table expects it.
  std::string open(const std::string& pathTemplate) const {
    const auto opened = opener().openPath(expand(pathTemplate));
    if (opened) return "opened";
    const std::string& text = opened.failure().detail;
    return text.rfind("Failed to start xdg-open", 0) == 0 ? "started" : text;
  }

  // Writes a file the way the page does, through the file plug-in.
  void writeAsThePage(const std::string& pathTemplate, const std::string& text) {
    auto reply = std::make_shared<RecordingReply>();
    router_->call("main", "fs.write_text_file", CallArgs(Json{{"path", expand(pathTemplate)}, {"contents", text}}),
                  reply);
    // The answer may come from the file thread, so error is read only after the wait. A failed
    // assertion leaves this helper, not the test that called it.
    ASSERT_TRUE(reply->wait());
    ASSERT_FALSE(reply->error) << *reply->error;
  }

  struct PathCase {
    const char* path;
    const char* answer;
  };
  // Both columns pass through expand, so "{home}" in an expected message becomes the same folder
  // as in the path asked about. The text in when tells which round of the test a failure belongs
  // to.
  void expectAnswers(std::initializer_list<PathCase> cases, const char* when) const {
    for (const auto& c : cases) EXPECT_EQ(open(c.path), expand(c.answer)) << when << ": " << c.path;
  }

  std::string savedPath_;
  ExportsFolder exports_;
  std::unique_ptr<ScopeSet> scope_;
  std::unique_ptr<PluginRouter> router_;
};

TEST_F(OpenerTest, OpensOnlyFoldersAndWrittenPlotsOfTheDataFolderInUse) {
  // The data folder is reached through a link; another folder only looks like one.
  for (const char* folder : {"real plans/KALVERIN_data/exports/2025", "real plans/KALVERIN_data/3d files", "evil/KALVERIN_data/exports"}) {
    std::filesystem::create_directories(home_ / folder);
  }
  std::filesystem::create_directory_symlink(home_ / "real plans", home_ / "plans");
  std::filesystem::create_directory_symlink(home_, home_ / "real plans" / "KALVERIN_data" / "exports" / "home");
  writeText(home_ / "notes.txt", "n");
  // Put there directly instead of through fs.write_text_file. It has the right folder and
  // extension, so its refusal below shows that the opener also asks who wrote the file.
  writeText(home_ / "real plans" / "KALVERIN_data" / "exports" / "left here.pdf", "%PDF");
  writeText(root_ / "outside" / "KALVERIN_data" / "exports" / "a.pdf", "%PDF");

  // With no data folder named yet, even a real exports folder is refused.
  expectAnswers({{"{home}/plans/KALVERIN_data/exports", "Path not allowed: {home}/plans/KALVERIN_data/exports"}},
                "before the page names its data folder");

  exports_.useDataFolder(home_ / "plans");
  // Four writes that must all succeed, of which only the first may be opened. The others each miss
  // one condition: run.desktop is not a plot, the evil folder is not the data folder in use, and
  // "3d files" lies outside exports.
  writeAsThePage("{home}/plans/KALVERIN_data/exports/Rig 2025-01-05.pdf", "%PDF");
  writeAsThePage("{home}/plans/KALVERIN_data/exports/run.desktop", "[Desktop Entry]");
  writeAsThePage("{home}/evil/KALVERIN_data/exports/run.pdf", "%PDF");
  writeAsThePage("{home}/plans/KALVERIN_data/3d files/run.pdf", "%PDF");
  // The folder opens under its linked name and its real one, with or without a trailing slash.
  // Paths that climb out with "..", the data folder itself and a relative path are refused, and
  // the message repeats the path as it was asked for, not its resolved form.
  expectAnswers(
      {
          {"{home}/plans/KALVERIN_data/exports", "started"},
          {"{home}/real plans/KALVERIN_data/exports/", "started"},
          {"{home}/plans/KALVERIN_data/exports/2025", "started"},
          {"{home}/plans/KALVERIN_data/exports/Rig 2025-01-05.pdf", "started"},
          {"{home}/plans/KALVERIN_data/exports/run.desktop", "Path not allowed: {home}/plans/KALVERIN_data/exports/run.desktop"},
          {"{home}/plans/KALVERIN_data/exports/left here.pdf",
           "Path not allowed: {home}/plans/KALVERIN_data/exports/left here.pdf"},
          {"{home}/plans/KALVERIN_data/exports/missing.pdf", "Path not allowed: {home}/plans/KALVERIN_data/exports/missing.pdf"},
          {"{home}/plans/KALVERIN_data/3d files/run.pdf", "Path not allowed: {home}/plans/KALVERIN_data/3d files/run.pdf"},
          {"{home}/plans/KALVERIN_data/exports/../3d files/run.pdf",
           "Path not allowed: {home}/plans/KALVERIN_data/exports/../3d files/run.pdf"},
          {"{home}/plans/KALVERIN_data/exports/home", "Path not allowed: {home}/plans/KALVERIN_data/exports/home"},
          {"{home}/plans/KALVERIN_data/exports/home/notes.txt",
           "Path not allowed: {home}/plans/KALVERIN_data/exports/home/notes.txt"},
          {"{home}/plans/KALVERIN_data", "Path not allowed: {home}/plans/KALVERIN_data"},
          {"{home}/evil/KALVERIN_data/exports", "Path not allowed: {home}/evil/KALVERIN_data/exports"},
          {"{home}/evil/KALVERIN_data/exports/run.pdf", "Path not allowed: {home}/evil/KALVERIN_data/exports/run.pdf"},
          {"{root}/outside/KALVERIN_data/exports/a.pdf", "Path not allowed: {root}/outside/KALVERIN_data/exports/a.pdf"},
          {"plans/KALVERIN_data/exports", "Path not allowed: plans/KALVERIN_data/exports"},
      },
      "with the linked data folder in use");

  // The page moves to another data folder: only that one's exports open from then on.
  exports_.useDataFolder(home_ / "evil");
  // The evil run.pdf stays refused although its folder is now the one in use, because it was
  // written while the other was. Opening the exports folder does not admit files written there
  // earlier.
  expectAnswers({
                    {"{home}/evil/KALVERIN_data/exports", "started"},
                    {"{home}/plans/KALVERIN_data/exports", "Path not allowed: {home}/plans/KALVERIN_data/exports"},
                    {"{home}/evil/KALVERIN_data/exports/run.pdf",
                     "Path not allowed: {home}/evil/KALVERIN_data/exports/run.pdf"},
                },
                "after a move to another data folder");
}

TEST_F(OpenerTest, OpensOnlyPlainWebMailAndPhoneLinks) {
  // Line feeds, spaces and the no-break space (bytes C2 A0) are refused anywhere in a link. Mail
  // fields are matched without regard to case, so Subject passes, and after percent-decoding: %61
  // is "a", so %61ttach is refused just like attach.
  const std::pair<std::string, bool> cases[] = {
      {"https://example.org/page?x=1", true},
      {"mailto:team@example.org?subject=Rig&cc=lx@example.org&body=See%20you", true},
      {"mailto:team@example.org?Subject=Rig", true},
      {"tel:+441234567", true},
      {"https://example.org/a\nb", false},
      {"https://example.org/a b", false},
      {"https://example.org/\xC2\xA0", false},
      {"mailto:x@y?attach=/etc/passwd", false},
      {"mailto:x@y?subject=a&%61ttach=/etc/passwd", false},
      {"file:///etc/passwd", false},
      {"kalverin://app/", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(opener().urlAllowed(url), allowed) << url;
  // The list shared with the page runs through the same check, so a change to the rule on one side
  // alone shows up here.
  for (const auto& [url, allowed] : testing::openableUrlCases()) EXPECT_EQ(opener().urlAllowed(url), allowed) << url;
}

}  // namespace
}  // namespace kalverin
