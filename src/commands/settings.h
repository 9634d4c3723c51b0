// Settings documents: JSON files directly inside a `KALVERIN_data/settings` folder.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "commands/command.h"

namespace kalverin {

// The accepted path rebuilt from its components, or the refusal text.
std::variant<std::filesystem::path, std::string> reject_outside_settings_dir(const std::string& path);

CommandFamily settingsCommands();

}  // namespace kalverin
