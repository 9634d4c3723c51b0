#pragma once

#include "shell/shell.h"

namespace kalverin {

// Dresses window "main" with icons of several sizes made from the compiled-in 512 × 512 image.
void startupHook(Shell& shell);

}  // namespace kalverin
