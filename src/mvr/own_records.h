// Our own records of a scene (the shapes we draw ourselves, the layers' colours), kept in
// an archive member of ours beside the scene description, so that the description holds
// only what the format describes and every reader of it reads it whole.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "mvr/scene_reader.h"

namespace kalverin::mvr {

// The member's name: our provider name with ".json".
std::string ownRecordsMember();

// The records of one object of the scene description.
struct OwnRecord {
  std::string uuid;  // as the scene description writes it
  std::optional<nlohmann::ordered_json> drawnRecord;  // an object
  std::optional<std::string> layerColor;
};

// The member's text; nothing when no record holds anything.
std::optional<std::string> ownRecordsText(const std::vector<OwnRecord>& records);

// Puts the records of the member's text into the objects of the same uuid. What does not
// read is passed over and told in `warnings`. A drawn record names the model file that stands
// for its shape in the scene description ("model"); an object whose one model is that file
// loses it, as the shape is drawn from the record. Gives the names of the files so dropped.
std::set<std::string> applyOwnRecords(std::string_view text, std::vector<ImportedObject>& objects,
                                      std::vector<std::string>& warnings);

}  // namespace kalverin::mvr
