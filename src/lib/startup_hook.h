#pragma once

#include "shell/shell.h"

namespace kalverin {

// Dresses window "main" with the compiled-in 512 × 512 icon.
void startupHook(Shell& shell);

}  // namespace kalverin
