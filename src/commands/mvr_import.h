#pragma once

#include "commands/command.h"

namespace kalverin {

// `import_mvr`: reads an MVR archive into flat scene records, with progress.
CommandFamily mvrImportCommands();

}  // namespace kalverin
