#include "commands/mvr_import.h"

#include "commands/optional_json.h"
#include "mvr/mvr_import.h"

namespace kalverin {
namespace {

Json instanceJson(const mvr::ImportedGeometryInstance& instance) {
  Json json = Json::object();
  json["fileName"] = instance.fileName;
  json["matrix"] = instance.matrix;
  json["instanceKey"] = instance.instanceKey;
  putIfSet(json, "sourceSymbolUuid", instance.sourceSymbolUuid);
  putIfSet(json, "sourceSymdefUuid", instance.sourceSymdefUuid);
  return json;
}

Json objectJson(const mvr::ImportedObject& o) {
  Json json = Json::object();
  json["id"] = o.id;
  json["parentId"] = valueOrNull(o.parentId);
  json["name"] = o.name;
  json["type"] = o.type;
  json["matrix"] = o.matrix;
  putIfSet(json, "gdtfSpec", o.gdtfSpec);
  putIfSet(json, "gdtfMode", o.gdtfMode);
  putIfSet(json, "fixtureId", o.fixtureId);
  json["fixtureIdNumeric"] = o.fixtureIdNumeric;
  json["addresses"] = Json::array();
  for (const auto& a : o.addresses)
    json["addresses"].push_back(Json{{"universe", a.universe}, {"address", a.address}, {"breakId", a.breakId}});
  putIfSet(json, "classing", o.classing);
  putIfSet(json, "geometryFile", o.geometryFile);
  json["geometries"] = Json::array();
  for (const auto& instance : o.geometries) json["geometries"].push_back(instanceJson(instance));
  putIfSet(json, "geometrySourceName", o.geometrySourceName);
  putIfSet(json, "unitNumber", o.unitNumber);
  putIfSet(json, "focusUuid", o.focusUuid);
  putIfSet(json, "positionUuid", o.positionUuid);
  if (o.color) json["color"] = Json{{"x", o.color->x}, {"y", o.color->y}, {"Y", o.color->Y}};
  putIfSet(json, "dmxInvertPan", o.dmxInvertPan);
  putIfSet(json, "dmxInvertTilt", o.dmxInvertTilt);
  putIfSet(json, "function", o.function);
  putIfSet(json, "customId", o.customId);
  putIfSet(json, "multipatch", o.multipatch);
  return json;
}

Json resultJson(const mvr::ImportMvrResult& result) {
  Json json = Json::object();
  json["success"] = result.success;
  json["objects"] = Json::array();
  for (const auto& object : result.objects) json["objects"].push_back(objectJson(object));
  json["positions"] = Json::array();
  for (const auto& p : result.positions) json["positions"].push_back(Json{{"uuid", p.uuid}, {"name", p.name}});
  json["fixtureCount"] = result.fixtureCount;
  json["layerCount"] = result.layerCount;
  json["warnings"] = result.warnings;
  json["skippedTypes"] = result.skippedTypes;
  putIfSet(json, "error", result.error);
  return json;
}

Answer importMvr(const Args& args) {
  ProgressChannel& channel = args.channel("onProgress");
  const auto progress = [&](const char* stage, std::optional<std::uint32_t> completed,
                            std::optional<std::uint32_t> total) {
    Json message = Json::object();
    message["stage"] = stage;
    putIfSet(message, "completed", completed);
    putIfSet(message, "total", total);
    channel.send(message);
  };
  const mvr::ImportFolders folders{args.optionalText("gdtfOutputDir"), args.optionalText("mvrOutputDir"),
                                   args.optionalText("modelsOutputDir")};
  return Answer::value(resultJson(mvr::importMvr(args.text("filePath"), folders, progress)));
}

}  // namespace

CommandFamily mvrImportCommands() {
  return {{"import_mvr",
           Runs::Worker,
           {{"filePath", ArgKind::Path},
            {"gdtfOutputDir", ArgKind::OptionalPath},
            {"mvrOutputDir", ArgKind::OptionalPath},
            {"modelsOutputDir", ArgKind::OptionalPath},
            {"onProgress", ArgKind::Channel}},
           importMvr}};
}

}  // namespace kalverin
