#include "commands/gdtf_resolve.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "commands/nul_free_path.h"
#include "commands/utf8.h"

namespace kalverin {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExtension = ".gdtf";

bool endsWithGdtf(std::string_view name) {
  if (name.size() < kExtension.size()) return false;
  return asciiLower(name.substr(name.size() - kExtension.size())) == kExtension;
}

// The name without a ".gdtf" ending, trimmed and lower-cased.
std::string lookupKey(std::string_view name) {
  if (endsWithGdtf(name)) name.remove_suffix(kExtension.size());
  return unicodeLower(trimWhiteSpace(replaceInvalidUtf8(name)));
}

// The last segment of a spec, with "\" taken as a separator too.
std::string basename(const std::string& spec) {
  const auto slash = spec.find_last_of("/\\");
  return slash == std::string::npos ? spec : spec.substr(slash + 1);
}

bool isRegularFile(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}

std::optional<fs::path> existing_file(const fs::path& dir, const std::string& name) {
  const fs::path path = dir / name;
  if (isRegularFile(path)) return path;
  return std::nullopt;
}

// Lookup key → file name, for the regular ".gdtf" files of `dir`; the first listed keeps a key.
std::map<std::string, std::string> folderIndex(const fs::path& dir) {
  std::map<std::string, std::string> index;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (endsWithGdtf(name) && isRegularFile(it->path())) index.try_emplace(lookupKey(name), name);
  }
  return index;
}

class SpecResolver {
 public:
  explicit SpecResolver(fs::path dir) : dir_(std::move(dir)) {}

  // A spec holding a NUL names no file of its own: it stays unresolved.
  std::optional<fs::path> resolve(const std::string& spec) {
    if (holdsNul(spec)) return std::nullopt;
    const std::string name = basename(spec);
    if (auto exact = existing_file(dir_, name)) return exact;
    if (!endsWithGdtf(name))
      if (auto withExtension = existing_file(dir_, name + std::string(kExtension))) return withExtension;
    if (!index_) index_ = folderIndex(dir_);
    const auto found = index_->find(lookupKey(name));
    if (found == index_->end()) return std::nullopt;
    return dir_ / found->second;
  }

 private:
  fs::path dir_;
  std::optional<std::map<std::string, std::string>> index_;  // listed once, when first needed
};

struct ResolveArgs {
  std::string dir;
  std::vector<std::string> specs;
};

Answer resolveGdtfSpecs(const ResolveArgs& args) {
  SpecResolver resolver(args.dir);
  Json resolved = Json::object();
  for (const auto& spec : args.specs)
    if (auto path = resolver.resolve(spec)) resolved[spec] = replaceInvalidUtf8(path->string());
  return Answer::value(resolved);
}

}  // namespace

CommandFamily gdtfResolveCommands() {
  return {command<ResolveArgs>(
      "resolve_gdtf_specs", Runs::Gui,
      {arg<ArgKind::Path>("dir", &ResolveArgs::dir), arg<ArgKind::TextList>("specs", &ResolveArgs::specs)},
      resolveGdtfSpecs)};
}

}  // namespace kalverin
