// The online fixture library commands: connection test, login, logout,
// revision list and file download against the service of the shared session.
#pragma once

#include "commands/command.h"

namespace kalverin {

CommandFamily gdtfOnlineCommands();

}  // namespace kalverin
