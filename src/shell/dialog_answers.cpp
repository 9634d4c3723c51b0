#include "shell/dialog_answers.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "shell/plugin_router.h"

namespace kalverin {

std::optional<std::string> scriptedDialogAnswers(bool automation) {
  const char* file = automation ? std::getenv("KALVERIN_TEST_DIALOG_ANSWERS") : nullptr;
  if (!file || !*file) return std::nullopt;
  return std::string(file);
}

std::optional<Json> scriptedAnswer(const std::optional<std::string>& file, const std::string& dialog) {
  if (!file) return std::nullopt;
  std::ifstream in(*file);
  std::stringstream text;
  text << in.rdbuf();
  const Json answers = Json::parse(text.str(), nullptr, false);
  if (!answers.is_object() || !answers.contains(dialog)) {
    throw OpError("No scripted answer for dialog." + dialog + " in " + *file);
  }
  return answers[dialog];
}

}  // namespace kalverin
