// The path plug-in.
#pragma once

#include <string>
#include <vector>

#include "shell/plugin_router.h"

namespace kalverin {

// Joins parts with "/" and normalises the result lexically ("." and ".." folded,
// repeated and trailing separators dropped); empty parts are skipped.
std::string joinPaths(const std::vector<std::string>& parts);

// Adds path.join.
void addPathOperations(PluginRouter& router);

}  // namespace kalverin
