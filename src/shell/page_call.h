// A call of the page's bridge as the shell receives it (see bridge/protocol.h).
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "lib/call_args.h"

namespace kalverin {

struct PageCall {
  std::string kind;  // "invoke" or "plugin"
  std::string name;  // the command or the operation
  CallArgs args;
};

// The call a user message carries; nullopt for a message of another shape or with a
// memory file that is not sealed.
std::optional<PageCall> readPageCall(WebKitUserMessage* message);

}  // namespace kalverin
