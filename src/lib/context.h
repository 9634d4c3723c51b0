#pragma once

#include "shell/context.h"

namespace kalverin {

// The build-time configuration with the packed front-end files.
ShellContext generateContext();

}  // namespace kalverin
