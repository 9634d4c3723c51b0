// The MVR import: an archive in, flat scene records out, its fixture types and
// referenced model files unpacked into the data folder.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "mvr/scene_reader.h"
#include "mvr/shared_folder.h"

namespace kalverin::mvr {

struct ImportFolders {
  std::optional<std::string> gdtf;
  std::optional<std::string> mvr;
  std::optional<std::string> models;
  // Whether a file already in one of them is named by an index of the data folder.
  IsIndexed isIndexed = [](const std::filesystem::path&) { return false; };
};

struct ImportMvrResult {
  bool success = false;
  std::vector<ImportedObject> objects;
  std::vector<ImportedPositionGroup> positions;
  std::uint32_t fixtureCount = 0;
  std::uint32_t layerCount = 0;
  std::vector<std::string> warnings;
  std::vector<std::string> skippedTypes;
  std::optional<std::string> error;
  std::vector<KeptElement> kept;
  std::vector<ElementCount> notUsed;
};

// One progress message: the stage, and the counts when there are any.
using ImportProgress =
    std::function<void(const char* stage, std::optional<std::uint32_t> completed, std::optional<std::uint32_t> total)>;

// The most bytes read from the archive: the scene description, each file unpacked,
// and all of them together.
struct ImportLimits {
  std::uint64_t sceneDescription = 256ull << 20;
  std::uint64_t unpackedFile = 512ull << 20;
  std::uint64_t totalUnpacked = 2048ull << 20;
};

ImportMvrResult importMvr(const std::string& filePath, const ImportFolders& folders, const ImportProgress& progress,
                          const ImportLimits& limits = {});

}  // namespace kalverin::mvr
