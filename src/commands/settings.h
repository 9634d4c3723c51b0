// Settings documents: JSON files directly inside a `KALVERIN_data/settings` folder.
#pragma once

#include <filesystem>
#include <string>

#include "commands/command.h"

namespace kalverin {

// The accepted path rebuilt from its components, or the refusal text.
Result<std::filesystem::path> settingsFilePath(const std::string& path);

CommandFamily settingsCommands();

}  // namespace kalverin
