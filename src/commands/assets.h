// Copies imported 3D model files into the data folder's `3d files` folder.
#pragma once

#include "commands/command.h"

namespace kalverin {

CommandFamily assetCommands();

}  // namespace kalverin
