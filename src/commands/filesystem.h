// Plain document access for the front end: the show index, the libraries, an
// existence test and the opener of external links.
#pragma once

#include "commands/command.h"

namespace kalverin {

// Why `write_show_index` refused a write whose `expectedContent` the file no longer holds;
// the caller reads the index again and applies its change to what it finds.
inline constexpr const char* kShowIndexChanged = "the index changed since it was read";
// The same for `write_user_library`.
inline constexpr const char* kLibraryChanged = "the library changed since it was read";

CommandFamily filesystemCommands();

}  // namespace kalverin
