#include "targets.h"

#include <algorithm>
#include <array>

namespace kalverin::fuzz {

std::span<const Target> targets() {
  // The import makes and renames a file per member, twice.
  static constexpr std::array<Target, 7> all{{
      {"xml_reader", readXml, 1},
      {"zip_reader", readZip, 1},
      {"export_records", readExportRecords, 1},
      {"command_args", decodeCommandArgs, 1},
      {"gdtf_description", readGdtfDescription, 1},
      {"scene_description", readSceneDescription, 1},
      {"archive_import", importArchive, 5},
  }};
  return all;
}

const Target& targetOf(Run run) {
  const auto all = targets();
  return *std::find_if(all.begin(), all.end(), [run](const Target& target) { return target.run == run; });
}

double secondsAllowed(const Target& target, std::size_t size) {
  // The largest real inputs, descriptions of most of a MiB, read in a few tenths of a second
  // under the sanitizers on a loaded machine.
  constexpr double kSecondsPerMiB = 8;
  return target.baseSeconds + kSecondsPerMiB * static_cast<double>(size) / (1 << 20);
}

}  // namespace kalverin::fuzz
