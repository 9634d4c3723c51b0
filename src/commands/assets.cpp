#include "commands/assets.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "commands/file_io.h"
#include "commands/utf8.h"

namespace kalverin {
namespace {

namespace fs = std::filesystem;

struct NameParts {
  std::optional<std::string> stem;
  std::optional<std::string> extension;
};

std::string_view lastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Stem and extension of the last component; a leading dot belongs to the stem.
NameParts splitName(std::string_view path) {
  const std::string_view name = lastComponent(path);
  if (name.empty() || name == "." || name == "..") return {};
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {std::string(name), std::nullopt};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::uint64_t millisecondsNow() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// `AssetCopyResponse`: `success`, `relative_path`, then `error` on failure.
Json copyResponse(const std::string& name, const std::string& error) {
  Json response = {{"success", error.empty()}, {"relative_path", name}};
  if (!error.empty()) response["error"] = error;
  return response;
}

struct CopyAssetArgs {
  std::string sourcePath;
  std::string dataDir;
};

Answer copy3dAsset(const CopyAssetArgs& args) {
  const std::string& source = args.sourcePath;
  const NameParts parts = splitName(source);
  if (!parts.stem || !isValidUtf8(*parts.stem)) return Answer::value(copyResponse({}, "Invalid source filename"));
  if (!parts.extension || parts.extension->empty() || !isValidUtf8(*parts.extension))
    return Answer::value(copyResponse({}, "Source file has no extension"));

  const fs::path folder = fs::path(args.dataDir) / "KALVERIN_data" / "3d files";
  if (auto error = makeFolders(folder))
    return Answer::value(copyResponse({}, "Failed to create target dir: " + error.message()));

  // Never replaces a file: a taken name moves on to the next millisecond value.
  for (std::uint64_t ms = millisecondsNow();; ++ms) {
    const std::string name = *parts.stem + "_" + std::to_string(ms) + "." + *parts.extension;
    const auto error = copyToNewFile(source, folder / name);
    if (!error) return Answer::value(copyResponse(name, {}));
    if (error != std::errc::file_exists)
      return Answer::value(copyResponse({}, "Failed to copy asset: " + error.message()));
  }
}

}  // namespace

CommandFamily assetCommands() {
  return {command<CopyAssetArgs>("copy_3d_asset", Runs::Worker,
                                 {arg<ArgKind::Path>("sourcePath", &CopyAssetArgs::sourcePath),
                                  arg<ArgKind::Path>("dataDir", &CopyAssetArgs::dataDir)},
                                 copy3dAsset)};
}

}  // namespace kalverin
