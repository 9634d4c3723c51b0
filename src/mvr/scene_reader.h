// Reads GeneralSceneDescription.xml into flat scene records. Never fails:
// whatever goes wrong in the text becomes a warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kalverin::mvr {

struct ImportedAddress {
  std::uint32_t universe = 0;
  std::uint32_t address = 0;
  std::uint32_t breakId = 0;
};

struct ImportedColor {
  double x = 0;
  double y = 0;
  double Y = 0;
};

struct ImportedGeometryInstance {
  std::string fileName;
  std::string matrix;
  std::string instanceKey;
  std::optional<std::string> sourceSymbolUuid;
  std::optional<std::string> sourceSymdefUuid;
};

struct ImportedVideoSource {
  std::string value;
  std::string linkedGeometry;
};

struct ImportedPositionGroup {
  std::string uuid;
  std::string name;
};

struct ImportedObject {
  std::string id;
  std::optional<std::string> parentId;
  std::string name;
  std::string type;
  std::string matrix;
  std::optional<std::string> gdtfSpec;
  std::optional<std::string> gdtfMode;
  std::optional<std::string> fixtureId;
  std::int64_t fixtureIdNumeric = 0;
  std::vector<ImportedAddress> addresses;
  std::optional<std::string> classing;
  std::optional<std::string> geometryFile;
  std::vector<ImportedGeometryInstance> geometries;
  std::optional<std::string> geometrySourceName;
  std::optional<std::int64_t> unitNumber;
  std::optional<std::string> focusUuid;
  std::optional<std::string> positionUuid;
  std::optional<ImportedColor> color;
  std::optional<bool> dmxInvertPan;
  std::optional<bool> dmxInvertTilt;
  std::optional<std::string> function;
  std::optional<std::int64_t> customId;
  std::optional<std::string> multipatch;
  std::optional<bool> castShadow;
  std::optional<std::int64_t> customIdType;
  std::optional<std::string> childPosition;
  // Millimetres, as the file writes it.
  std::optional<double> chainLength;
  std::vector<ImportedVideoSource> sources;
};

struct SceneParseOutput {
  std::vector<ImportedObject> objects;
  std::vector<ImportedPositionGroup> positions;
  std::vector<std::string> warnings;
  std::vector<std::string> skippedTypes;
  std::set<std::string> referencedModels;
  // The symbols expand to more model instances than kSceneInstanceLimit; reading stopped there.
  bool tooManyInstances = false;
};

// Called with the type string of every object as it is finished.
using ObjectHook = std::function<void(const std::string& type)>;

inline constexpr std::size_t kInstanceLimit = 10000;
// Model instances from symbols over the whole file: those expanded into objects, and
// those of the flattened definitions.
inline constexpr std::size_t kSceneInstanceLimit = 250000;

SceneParseOutput parse_gsd_xml_reporting(std::string_view xml, const ObjectHook& onObject);

// Objects of counted kinds outside symbol definitions, read up to the first error.
std::uint32_t countSceneObjects(std::string_view xml);

// The type string of an element name, or an empty text.
std::string_view node_to_type(std::string_view element);
bool is_silent_container(std::string_view element);
bool is_counted_scene_kind(std::string_view type);

}  // namespace kalverin::mvr
