// Writing a whole file without ever following a symbolic link at its path.
#pragma once

#include <string>
#include <string_view>

namespace kalverin {

// Creates the file or replaces the contents of an existing regular file. Refuses a
// symbolic link at `path`; a regular file left part-written by a failure is removed.
// Throws std::system_error with the system's description of the fault.
void writeFileNoFollow(const std::string& path, std::string_view bytes);

}  // namespace kalverin
