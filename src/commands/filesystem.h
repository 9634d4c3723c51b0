// Plain document access for the front end: the show index, the libraries, an
// existence test and the opener of external links.
#pragma once

#include "commands/command.h"

namespace kalverin {

CommandFamily filesystemCommands();

}  // namespace kalverin
