// The records a show is described in for the MVR export, and their strict readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "mvr/object_properties.h"
#include "text/result.h"

namespace kalverin::mvr {

struct MvrColor {
  double x = 0;
  double y = 0;
  double Y = 0;
};

struct MvrAddress {
  std::uint32_t universe = 0;
  std::uint32_t address = 0;
  std::optional<std::uint32_t> breakId;
};

struct GeometryPart {
  std::string fileName;
  std::optional<std::string> matrix;
};

// A position or a class of the scene: what objects link to by uuid.
struct NamedEntry {
  std::string uuid;
  std::string name;
};
using PositionEntry = NamedEntry;
using ClassEntry = NamedEntry;

struct VideoSource {
  std::string value;
  std::string linkedGeometry;
  std::optional<std::string> type;
};

// An element read from an MVR file that the show does not model, to be written back as it was.
struct KeptXml {
  std::string name;
  std::string xml;
};

struct Projection {
  std::string source;
  std::optional<std::string> scaleHandling;
};

struct MvrData : ObjectProperties {
  std::string type;
  std::string uuid;
  std::string name;
  std::string matrix;
  std::vector<MvrData> children;
  std::vector<MvrAddress> addresses;
  std::optional<std::string> layerColor;
  std::optional<double> length;
  std::optional<std::string> classColor;
  std::optional<bool> classVisible;
  std::optional<std::string> geometryFile;
  std::vector<GeometryPart> geometries;
  std::optional<MvrColor> color;
  std::vector<VideoSource> sources;
  std::vector<Projection> projections;
  std::vector<KeptXml> kept;
  // The record of a shape this program draws (JSON text), written into our own data.
  std::optional<std::string> drawnRecord;
};

struct ShowData {
  std::string name;
  std::vector<MvrData> objects;
  std::vector<PositionEntry> positions;
  std::vector<ClassEntry> classes;
  std::vector<KeptXml> kept;
};

struct EmbedEntry {
  std::string archiveName;
  std::string sourcePath;
};

// Reads the whole text as one ShowData, or gives the fault placed "… at line L column C".
Result<ShowData> readShowData(std::string_view text);

// Reads the decoded `filesToEmbed` value, or gives the reason it does not read.
Result<std::vector<EmbedEntry>> readEmbedEntries(const nlohmann::ordered_json& value);

}  // namespace kalverin::mvr
