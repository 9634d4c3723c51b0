// Decodes a call's JSON arguments into a command's Args, in the command's order.
#pragma once

#include <optional>
#include <string>

#include "commands/command.h"
#include "lib/dispatcher_services.h"

namespace kalverin {

// The rejection of one argument: "invalid args `key` for command `name`: reason".
std::string invalidArgs(const std::string& key, const CommandSpec& command, const std::string& reason);

// Fills `out` argument by argument; stops at the first that cannot be decoded and
// returns its rejection text. `callBytes` is the byte payload that a call may carry.
std::optional<std::string> decodeArgs(const CommandSpec& command, const Json& payload,
                                      const std::optional<SealedBytes>& callBytes, const DispatcherServices& services,
                                      Args& out);

}  // namespace kalverin
