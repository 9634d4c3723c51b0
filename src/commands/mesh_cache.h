// A persistent cache of processed mesh data, valid while the source model file
// keeps the modification time and size it had when the entry was written.
#pragma once

#include "commands/command.h"

namespace kalverin {

CommandFamily meshCacheCommands();

}  // namespace kalverin
