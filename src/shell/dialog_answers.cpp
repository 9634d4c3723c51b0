/*
 * Reads the answers file anew for each dialog, so a test can change it between two of them.
 */
#include "shell/dialog_answers.h"

#include <cstdlib>
#include <fstream>
#include <sstream>


namespace kalverin {

std::optional<std::string> scriptedDialogAnswers(bool automation) {
  // Outside automation the variable is not even read, so setting it has no effect on a normal run.
  const char* file = automation ? std::getenv("KALVERIN_TEST_DIALOG_ANSWERS") : nullptr;
  if (!file || !*file) return std::nullopt;
  return std::string(file);
}

Result<std::optional<Json>> scriptedAnswer(const std::optional<std::string>& file, const std::string& dialog) {
  if (!file) return std::optional<Json>();
  std::ifstream in(*file);
  std::stringstream text;
  text << in.rdbuf();
  // Exceptions are off: an unreadable or malformed file gives a value that is no object and ends
  // in the same failure as a missing entry. An entry that is null counts as an answer.
  const Json answers = Json::parse(text.str(), nullptr, false);
  if (!answers.is_object() || !answers.contains(dialog)) {
    return Failure{"No scripted answer for dialog." + dialog + " in " + *file, std::nullopt};
  }
  return std::optional<Json>(answers[dialog]);
}

}  // namespace kalverin
