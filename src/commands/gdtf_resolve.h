// Maps the GDTF spec texts of a scene to the fixture-type files of one folder.
#pragma once

#include "commands/command.h"

namespace kalverin {

CommandFamily gdtfResolveCommands();

}  // namespace kalverin
