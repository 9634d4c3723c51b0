#pragma once

#include "commands/command.h"

namespace kalverin {

// Every command family of the program, in one list.
CommandFamily allCommands();

}  // namespace kalverin
