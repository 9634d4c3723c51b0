#include "targets.h"

#include <array>

namespace kalverin::fuzz {

std::span<const Target> targets() {
  static constexpr std::array<Target, 7> all{{
      {"xml_reader", readXml},
      {"zip_reader", readZip},
      {"export_records", readExportRecords},
      {"command_args", decodeCommandArgs},
      {"gdtf_description", readGdtfDescription},
      {"scene_description", readSceneDescription},
      {"archive_import", importArchive},
  }};
  return all;
}

}  // namespace kalverin::fuzz
