#pragma once

#include "commands/command.h"

namespace kalverin {

// `export_mvr`: writes a show as an MVR archive.
CommandFamily mvrExportCommands();

}  // namespace kalverin
