// Folders installed with the program, found beside its executable.
#pragma once

#include <filesystem>

namespace kalverin {

// The folder `name` beside the executable; `buildFallback` (the build tree's) when there is none.
std::filesystem::path folderBesideProgram(const char* name, const std::filesystem::path& buildFallback);

}  // namespace kalverin
