/*
 * Writes and reads a JSON member that holds, for each object uuid, a drawn record and a layer
 * colour. Writing turns the records into a versioned list. Reading parses the text, indexes the
 * scene's objects by uuid and copies each usable entry into the objects that share its uuid. A
 * faulty entry costs a warning and the rest are still applied.
 */
#include "mvr/own_records.h"

#include <unordered_map>

#include <nlohmann/json.hpp>

#include "json/nesting.h"
#include "mvr/archive_names.h"
#include "mvr/uuid_text.h"

namespace kalverin::mvr {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kVersion = 1;

// Drops the object's model when it is the one the drawn record names; gives its name then.
std::optional<std::string> dropDrawnModel(const Json& drawn, ImportedObject& object) {
  // The model goes only when it is the object's single geometry and has the recorded name. An
  // object with a second geometry keeps both, since the record stands for one file.
  const auto model = drawn.find("model");
  if (model == drawn.end() || !model->is_string() || object.geometries.size() != 1 ||
      object.geometries.front().fileName != model->get_ref<const std::string&>())
    return std::nullopt;
  object.geometries.clear();
  object.geometryFile.reset();
  return model->get<std::string>();
}

}  // namespace

std::string ownRecordsMember() { return std::string(kProvider) + ".json"; }

std::optional<std::string> ownRecordsText(const std::vector<OwnRecord>& records) {
  Json objects = Json::array();
  for (const auto& record : records) {
    Json entry = {{"uuid", record.uuid}};
    if (record.drawnRecord) entry["drawn"] = *record.drawnRecord;
    if (record.layerColor) entry["layerColor"] = *record.layerColor;
    objects.push_back(std::move(entry));
  }
  if (objects.empty()) return std::nullopt;
  // With the replace handler, invalid UTF-8 in a string becomes the replacement character; the
  // default handler would throw.
  return Json({{"version", kVersion}, {"objects", std::move(objects)}}).dump(2, ' ', false, Json::error_handler_t::replace) +
         "\n";
}

std::set<std::string> applyOwnRecords(std::string_view text, std::vector<ImportedObject>& objects,
                                      std::vector<std::string>& warnings) {
  std::set<std::string> dropped;
  const std::string member = "Archive member " + quotedName(ownRecordsMember());
  Result<Json> parsed = json::parseBounded<Json>(text);
  if (!parsed) {
    const Failure& failure = parsed.failure();
    const char* why = failure.status == FailureStatus::Malformed ? "it is not JSON: " : "";
    warnings.push_back(member + " not read: " + why + failure.detail);
    return dropped;
  }
  Json root = std::move(*parsed);
  if (!root.is_object() || !root.contains("objects") || !root["objects"].is_array()) {
    warnings.push_back(member + " not read: it holds no list of objects");
    return dropped;
  }
  // The pointers stay valid because the objects vector is not resized here. Each id holds a list,
  // as several objects may carry the same uuid.
  std::unordered_map<std::string, std::vector<ImportedObject*>> byId;
  for (auto& object : objects) byId[object.id].push_back(&object);
  std::size_t number = 0;
  for (const auto& entry : root["objects"]) {
    // The number starts at 1 and rises for unusable entries too, so it matches the entry's place
    // in the list.
    const std::string notUsed = member + ": entry " + std::to_string(++number) + " ";
    if (!entry.is_object() || !entry.contains("uuid") || !entry.at("uuid").is_string()) {
      warnings.push_back(notUsed + "not used: it names no object");
      continue;
    }
    const std::string uuid = entry.at("uuid").get<std::string>();
    // The entry's uuid is put through showUuid as the scene reader does with object ids, so both
    // sides compare in one form.
    const auto found = byId.find(showUuid(uuid));
    if (found == byId.end()) {
      warnings.push_back(notUsed + "not used: the scene holds no object " + uuid);
      continue;
    }
    const Json* drawnRecord = nullptr;
    if (const auto value = entry.find("drawn"); value != entry.end()) {
      // This points into root, which lives until the function returns.
      if (value->is_object()) drawnRecord = &*value;
      else warnings.push_back(notUsed + "has a drawn record that is not a JSON object: not used");
    }
    std::optional<std::string> layerColor;
    if (const auto value = entry.find("layerColor"); value != entry.end()) {
      if (value->is_string()) layerColor = value->get<std::string>();
      else warnings.push_back(notUsed + "has a layer colour that is not a text: not used");
    }
    for (ImportedObject* object : found->second) {
      if (drawnRecord) {
        object->drawnRecord = drawnRecord->dump();
        if (auto model = dropDrawnModel(*drawnRecord, *object)) dropped.insert(std::move(*model));
      }
      if (layerColor) object->layerColor = layerColor;
    }
  }
  return dropped;
}

}  // namespace kalverin::mvr
