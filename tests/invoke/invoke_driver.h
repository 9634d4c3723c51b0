// The command-line driver behind kalverin-invoke: runs commands through the real
// dispatcher without a window.
//
//   kalverin-invoke [FLAGS] COMMAND [JSON]   one call; JSON from the argument or standard input
//   kalverin-invoke [FLAGS] --session        one {"cmd": NAME, "args": {...}} a line
//
// An answer is printed as the page receives its text; bytes that travel beside it stand in
// it as {"$base64": "..."}, or as {"$file": PATH} of a file holding them.
//
// FLAGS: --gdtf-share-url=URL (the online library's address), --pick-folder=PATH (what
// the folder chooser answers; it cancels without the flag), --bytes-folder=PATH (where the
// answers' bytes are written, one file each, instead of in base64).
#pragma once

#include "commands/command.h"

namespace kalverin {

int runInvoke(int argc, char** argv, CommandFamily commands);

}  // namespace kalverin
