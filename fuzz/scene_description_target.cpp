/*
 * Parses a scene description and counts it as read only when it yields at least one object.
 */
#include "mvr/scene_reader.h"
#include "targets.h"

namespace kalverin::fuzz {

Outcome readSceneDescription(std::string_view input) {
  const auto scene = mvr::parse_gsd_xml_reporting(input, [](const std::string& type) { mvr::is_counted_scene_kind(type); });
  return scene.objects.empty() ? Outcome::Refused : Outcome::Read;
}

}  // namespace kalverin::fuzz
