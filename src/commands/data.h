// The data folder's skeleton: checking and creating it; and the greeting.
#pragma once

#include "commands/command.h"

namespace kalverin {

CommandFamily dataCommands();

}  // namespace kalverin
