#include "shell/path_plugin.h"

#include <filesystem>

#include "shell/plugin_args.h"

namespace kalverin {

std::string joinPaths(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  if (joined.empty()) return ".";
  std::string normal = std::filesystem::path(joined).lexically_normal().native();
  if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

void addPathOperations(PluginRouter& router) {
  router.addSync("path.join", [](const Json& json) -> Json { return joinPaths(OpArgs(json, "path.join").pathList("paths")); });
}

}  // namespace kalverin
