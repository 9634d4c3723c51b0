/*
 * Joins path parts purely as text, without touching the disk, and offers that as path.join.
 */
#include "shell/path_plugin.h"

#include <filesystem>

#include "shell/plugin_args.h"

namespace kalverin {

std::string joinPaths(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    // A later part with a leading slash does not restart the path: "/a" and "/b" give "/a//b",
    // then "/a/b".
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  if (joined.empty()) return ".";
  std::string normal = std::filesystem::path(joined).lexically_normal().native();
  // Normalising "a/b/" keeps its last slash, so it is dropped here; the size test spares the root
  // "/".
  if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

void addPathOperations(PluginRouter& router) {
  router.addSync("path.join", [](const OpCall& call) {
    const Result<std::vector<std::string>> paths = OpArgs(call.args, "path.join").pathList("paths");
    return paths ? Answer::value(joinPaths(*paths)) : Answer::error(paths.failure());
  });
}

}  // namespace kalverin
