// Folders installed with the program, found from its own folder.
#pragma once

#include <filesystem>

namespace kalverin {

// The folder at `relative` from the executable's folder (the same in the build tree as installed).
std::filesystem::path folderFromProgram(const std::filesystem::path& relative);

}  // namespace kalverin
