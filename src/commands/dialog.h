// The native folder chooser.
#pragma once

#include "commands/command.h"

namespace kalverin {

CommandFamily dialogCommands();

}  // namespace kalverin
