// Temporary files written beside their target and renamed onto it once complete.
#pragma once

#include <filesystem>

namespace kalverin::mvr {

// A name of its own beside `target`: "{name}.{uuid}.tmp", the name cut when that would not fit.
std::filesystem::path temporaryBeside(const std::filesystem::path& target);

}  // namespace kalverin::mvr
