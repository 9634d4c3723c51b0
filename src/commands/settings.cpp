/*
 * Answers the commands that read and write settings documents. Both handlers pass their path
 * through settingsFilePath before any file access and then use only the rebuilt path it gives
 * back. A refusal is turned into an answer value by the document helpers, as the outcome of the
 * read or write is.
 */
#include "commands/settings.h"

#include <vector>

#include "commands/documents.h"
#include "commands/file_io.h"

namespace kalverin {
namespace {

bool hasJsonExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  // The dot must not come first, so "a.json" passes while ".json" is refused. The comparison is
  // exact, so "a.JSON" is refused too.
  return dot != std::string::npos && dot > 0 && name.compare(dot + 1, std::string::npos, "json") == 0;
}

struct SettingsReadArgs {
  std::string path;
};

struct SettingsWriteArgs {
  std::string path;
  std::string content;
};

Answer readSettingsFile(const SettingsReadArgs& args) {
  const auto file = settingsFilePath(args.path);
  if (!file) return Answer::value(documentFailure(file.failure().detail));
  return Answer::value(documentReadResult(readTextFile(*file), "Failed to read settings file"));
}

Answer writeSettingsFile(const SettingsWriteArgs& args) {
  const auto file = settingsFilePath(args.path);
  if (!file) return Answer::value(documentWriteResult(file.failure()));
  return Answer::value(documentWriteResult(writeDocument(*file, args.content, "Failed to write settings file")));
}

}  // namespace

Result<std::filesystem::path> settingsFilePath(const std::string& path) {
  if (path.empty() || path.front() != '/') return Failure{"Settings path must be absolute"};
  std::vector<std::string> components;
  std::filesystem::path rebuilt = "/";
  for (const auto& component : std::filesystem::path(path).relative_path()) {
    const std::string name = component.string();
    // "." parts and the empty part left by a trailing slash are dropped, so they do not shift the
    // positions counted from the end below.
    if (name.empty() || name == ".") continue;
    if (name == "..") return Failure{"Settings path must not contain '..'"};
    components.push_back(name);
    rebuilt /= name;
  }
  const auto n = components.size();
  // The count is tested first, since n - 3 would wrap around for a shorter path.
  // "/srv/KALVERIN_data/settings/a.json" has n = 4, and parts 1, 2 and 3 are the ones compared.
  if (n < 3 || !hasJsonExtension(components[n - 1]) || components[n - 2] != "settings" ||
      components[n - 3] != "KALVERIN_data")
    return Failure{"Settings path must be a .json file directly under 'KALVERIN_data/settings'"};
  return rebuilt;
}

CommandFamily settingsCommands() {
  return {
      command<SettingsReadArgs>("read_settings_file", Runs::Worker,
                                {arg<ArgKind::Path>("path", &SettingsReadArgs::path)}, readSettingsFile),
      command<SettingsWriteArgs>("write_settings_file", Runs::Worker,
                                 {arg<ArgKind::Path>("path", &SettingsWriteArgs::path),
                                  arg<ArgKind::Text>("content", &SettingsWriteArgs::content)},
                                 writeSettingsFile),
  };
}

}  // namespace kalverin
