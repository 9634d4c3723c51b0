// Decodes a call's JSON arguments into a command's values, in the command's order.
#pragma once

#include <optional>
#include <string>

#include "commands/command.h"
#include "lib/dispatcher_services.h"

namespace kalverin {

// The rejection of one argument: "invalid args `key` for command `name`: reason".
std::string invalidArgs(const std::string& key, const CommandSpec& command, const std::string& reason);

// One value per argument of the command, or the rejection text of the first that cannot be
// decoded (no later one is looked at). `callBytes` is the byte payload that a call may carry.
Result<ArgValues> decodeArgs(const CommandSpec& command, const Json& payload,
                             const std::optional<SealedBytes>& callBytes, const DispatcherServices& services);

}  // namespace kalverin
