#pragma once

#include "shell/context.h"

namespace kalverin {

// The build-time configuration with the packed front-end files; fails when they are not there.
Result<ShellContext> generateContext();

// The permissions granted to the window "main": operations, file scopes, opener addresses.
AccessList applicationAccess();

}  // namespace kalverin
