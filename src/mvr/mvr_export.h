// The MVR export: show records in, an MVR archive at the target path out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mvr/export_records.h"

namespace kalverin::mvr {

struct ExportMvrResult {
  bool success = false;
  std::optional<std::string> filePath;
  std::vector<std::string> missingGdtf;
  std::optional<std::string> error;
  // What of the show the archive does not hold, one text per object or field.
  std::vector<std::string> notWritten;
};

ExportMvrResult exportMvr(std::string_view showJson, const std::string& outputPath,
                          const std::vector<EmbedEntry>& filesToEmbed);

}  // namespace kalverin::mvr
