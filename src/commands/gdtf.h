// Fixture-type archive commands: listing, member reading, the simplified
// description, and the primitive models shipped with the program.
#pragma once

#include "commands/command.h"

namespace kalverin {

CommandFamily gdtfCommands();

}  // namespace kalverin
