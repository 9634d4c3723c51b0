/*
 * Runs select_directory against a chooser whose outcome the test sets, and compares the answer
 * with the expected JSON text or rejection. A fresh ScriptedChooser per case is passed to the
 * command as its app handle.
 */
#include <gtest/gtest.h>

#include "command_runner.h"
#include "commands/dialog.h"

namespace kalverin {
namespace {

// A folder chooser that answers what the test tells it.
class ScriptedChooser : public AppHandle {
 public:
  enum class Outcome { Picked, Cancelled, Broken };
  ScriptedChooser(Outcome outcome, std::string folder) : outcome_(outcome), folder_(std::move(folder)) {}
  std::filesystem::path resourceDir() const override { return {}; }
  Result<std::optional<std::string>> pickFolder() override {
    // This failure text does not reach the caller: the command rejects with its own "Error waiting
    // for dialog result".
    if (outcome_ == Outcome::Broken) return Failure{"channel closed", std::nullopt};
    // Cancelling is a success without a folder, so the command answers null instead of rejecting.
    if (outcome_ == Outcome::Cancelled) return std::optional<std::string>();
    return std::optional<std::string>(folder_);
  }

 private:
  Outcome outcome_;
  std::string folder_;
};

TEST(SelectDirectory, AnswersThePickedFolderNullOrTheWaitingError) {
  using Outcome = ScriptedChooser::Outcome;
  struct Case {
    Outcome outcome;
    std::string folder;
    std::string answer;  // JSON text, or the rejection
    bool rejects;
  };
  // The byte FF can't occur in UTF-8; the answer carries EF BF BD, the replacement character
  // U+FFFD, in its place.
  const std::vector<Case> cases = {
      {Outcome::Picked, "/home/u/My Shows/Bühne 2", R"("/home/u/My Shows/Bühne 2")", false},
      {Outcome::Picked, "/home/u/Show\xFF", "\"/home/u/Show\xEF\xBF\xBD\"", false},
      {Outcome::Cancelled, "", "null", false},
      {Outcome::Broken, "", "Error waiting for dialog result", true},
  };
  const CommandFamily dialog = dialogCommands();
  ASSERT_EQ(dialog.front().runs, Runs::Task);
  for (const auto& c : cases) {
    ScriptedChooser chooser(c.outcome, c.folder);
    const Answer answer = testing::runCommand(dialog, "select_directory", Json::object(), &chooser);
    EXPECT_EQ(answer.ok(), !c.rejects) << c.answer;
    EXPECT_EQ(c.rejects ? answer.errorText() : answer.json().dump(), c.answer);
  }
}

}  // namespace
}  // namespace kalverin
