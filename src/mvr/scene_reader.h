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

#include "mvr/kept_elements.h"
#include "mvr/object_properties.h"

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

// A file that a model names (a texture, a buffer): its name beside the model, and the file
// the import unpacked it to.
struct NamedFile {
  std::string name;
  std::string file;
};

struct ImportedGeometryInstance {
  std::string fileName;
  std::string matrix;
  std::string instanceKey;
  std::optional<std::string> sourceSymbolUuid;
  std::optional<std::string> sourceSymdefUuid;
  std::vector<NamedFile> namedFiles;
};

struct ImportedVideoSource {
  std::string value;
  std::string linkedGeometry;
  std::optional<std::string> type;
};

struct ImportedPositionGroup {
  std::string uuid;
  std::string name;
};

struct ImportedObject : ObjectProperties {
  std::string id;
  std::optional<std::string> parentId;
  std::string name;
  std::string type;
  std::string matrix;
  std::vector<ImportedAddress> addresses;
  std::optional<std::string> geometryFile;
  std::vector<ImportedGeometryInstance> geometries;
  std::optional<std::string> geometrySourceName;
  std::optional<ImportedColor> color;
  std::vector<ImportedVideoSource> sources;
  // What the show does not model, in document order.
  std::vector<KeptElement> kept;
  // The record this program wrote for a shape it draws itself (JSON text).
  std::optional<std::string> drawnRecord;
  // The colour this program gave a layer.
  std::optional<std::string> layerColor;
};

// How many elements of one name the scene held that the show keeps but does not use.
struct ElementCount {
  std::string name;
  std::size_t count = 0;
};

struct SceneParseOutput {
  std::vector<ImportedObject> objects;
  std::vector<ImportedPositionGroup> positions;
  std::vector<std::string> warnings;
  std::vector<std::string> skippedTypes;
  std::set<std::string> referencedModels;
  // The scene's own elements the show does not model: mapping definitions, other programs' data.
  std::vector<KeptElement> kept;
  // Every kept element by name, in first-seen order.
  std::vector<ElementCount> notUsed;
  // The symbols expand to more model instances than kSceneInstanceLimit; reading stopped there.
  bool tooManyInstances = false;
};

// Called with the type string of every object as it is finished.
using ObjectHook = std::function<void(const std::string& type)>;
// Called once, before the first object is finished, with the number of objects of the
// counted kinds outside symbol definitions (up to the first reading error).
using CountHook = std::function<void(std::uint32_t counted)>;

inline constexpr std::size_t kInstanceLimit = 10000;
// Model instances from symbols over the whole file: those expanded into objects, and
// those of the flattened definitions.
inline constexpr std::size_t kSceneInstanceLimit = 250000;

// The provider name this program writes and knows its own data by.
inline constexpr std::string_view kProvider = "KALVERIN";

SceneParseOutput parse_gsd_xml_reporting(std::string_view xml, const ObjectHook& onObject,
                                         const CountHook& onCounted = {});

// The archive members that the kept elements of the scene and of its objects name.
void addKeptMemberNames(const SceneParseOutput& scene, std::set<std::string>& names);
// Sets where each of those members was unpacked: `placed` answers its file, or none.
void placeKeptMembers(SceneParseOutput& scene,
                      const std::function<std::optional<std::string>(const std::string&)>& placed);

// The type string of an element name, or an empty text.
std::string_view node_to_type(std::string_view element);
bool is_silent_container(std::string_view element);
// Whether the reader takes the element into the show's own records (objects, their
// properties and containers), so that it is never kept as written.
bool isModelledElement(std::string_view element);
bool is_counted_scene_kind(std::string_view type);


}  // namespace kalverin::mvr
