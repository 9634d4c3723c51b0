// End-to-end tests only: when the WebDriver started us, a JSON file named by
// KALVERIN_TEST_DIALOG_ANSWERS answers the dialogs ({"open": ..., "save": ...,
// "confirm": ..., "folder": ...}), which are then not shown.
#pragma once

#include <optional>
#include <string>

#include "commands/command.h"

namespace kalverin {

std::optional<std::string> scriptedDialogAnswers(bool automation);

// The scripted answer of one dialog; nullopt without a file, the failure when the file has none.
Result<std::optional<Json>> scriptedAnswer(const std::optional<std::string>& file, const std::string& dialog);

}  // namespace kalverin
