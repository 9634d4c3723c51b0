/*
 * Copies a model file into the data folder's "3d files" directory under a timestamped name and
 * reports that name. The source's name is split and checked before anything touches the disk.
 * Failures at each stage travel as a Result and become one response record at the end.
 */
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

// Both parts are empty when the path names no file; a stem alone means there was no extension.
struct NameParts {
  std::optional<std::string> stem;
  std::optional<std::string> extension;
};

std::string_view lastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // Trailing slashes are gone by now, so "/a/b/" gives "b"; a lone "/" survives the trimming and
  // gives an empty name.
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Stem and extension of the last component; a leading dot belongs to the stem.
NameParts splitName(std::string_view path) {
  const std::string_view name = lastComponent(path);
  if (name.empty() || name == "." || name == "..") return {};
  // The last dot splits: "cup.v2.stl" gives "cup.v2" and "stl", and ".stl" is all stem. "cup."
  // gives an extension that is present but empty, which the caller has to test for separately.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {std::string(name), std::nullopt};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::uint64_t millisecondsNow() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // A clock set before 1970 counts as zero; cast directly, a negative count would wrap to a huge
  // number.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// `AssetCopyResponse`: `success`, `relative_path`, then `error` on failure.
Answer copyResponse(const Result<std::string>& copied) {
  const Result<void> outcome = copied ? Result<void>() : copied.failure();
  // Despite its key, the value is the bare file name without the folder, and is empty on failure.
  return Answer::value(reportRecord(outcome, {{"relative_path", copied ? *copied : ""}}));
}

// Copies the source into the folder under a name of its own, which it gives.
Result<std::string> copyAsset(const std::string& source, const NameParts& parts, const fs::path& folder) {
  if (auto made = makeFolders(folder); !made) return Failure{"Failed to create target dir: " + made.failure().detail};
  // Never replaces a file: a taken name moves on to the next millisecond value.
  for (std::uint64_t ms = millisecondsNow();; ++ms) {
    // Both parts must be set before this point. "cup.stl" at 1700000000000 becomes
    // "cup_1700000000000.stl", then "cup_1700000000001.stl" if that is taken.
    std::string name = *parts.stem + "_" + std::to_string(ms) + "." + *parts.extension;
    const auto copied = copyToNewFile(source, folder / name);
    if (copied) return name;
    // Only a taken name is worth another try; any other failure could repeat for every name and
    // keep the loop running.
    if (copied.failure().status != FailureStatus::Exists)
      return Failure{"Failed to copy asset: " + copied.failure().detail};
  }
}

struct CopyAssetArgs {
  std::string sourcePath;
  std::string dataDir;
};

Answer copy3dAsset(const CopyAssetArgs& args) {
  const NameParts parts = splitName(args.sourcePath);
  // The name ends up in the JSON response, so parts that aren't UTF-8 are refused before copying.
  if (!parts.stem || !isValidUtf8(*parts.stem)) return copyResponse(Failure{"Invalid source filename"});
  if (!parts.extension || parts.extension->empty() || !isValidUtf8(*parts.extension))
    return copyResponse(Failure{"Source file has no extension"});
  return copyResponse(copyAsset(args.sourcePath, parts, fs::path(args.dataDir) / "KALVERIN_data" / "3d files"));
}

}  // namespace

CommandFamily assetCommands() {
  return {command<CopyAssetArgs>("copy_3d_asset", Runs::Worker,
                                 {arg<ArgKind::Path>("sourcePath", &CopyAssetArgs::sourcePath),
                                  arg<ArgKind::Path>("dataDir", &CopyAssetArgs::dataDir)},
                                 copy3dAsset)};
}

}  // namespace kalverin
