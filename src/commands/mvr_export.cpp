#include "commands/mvr_export.h"

#include <stdexcept>

#include "commands/nul_free_path.h"
#include "commands/optional_json.h"
#include "mvr/mvr_export.h"

namespace kalverin {
namespace {

Json resultJson(const mvr::ExportMvrResult& result) {
  Json json = Json::object();
  json["success"] = result.success;
  json["filePath"] = valueOrNull(result.filePath);
  json["missingGdtf"] = result.missingGdtf;
  json["error"] = valueOrNull(result.error);
  if (!result.notWritten.empty()) json["notWritten"] = result.notWritten;
  return json;
}

void refuseNul(const std::string& path, const char* field, std::size_t index) {
  if (!holdsNul(path)) return;
  throw std::invalid_argument("invalid value at index " + std::to_string(index) + ": " + field + " " +
                              Json(path).dump() + ", expected " + kPathWithoutNul);
}

// The entries to embed; both names are paths (on disk and in the archive).
std::vector<mvr::EmbedEntry> embedEntries(const Json& value) {
  std::vector<mvr::EmbedEntry> entries = mvr::readEmbedEntries(value);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    refuseNul(entries[i].archiveName, "archiveName", i);
    refuseNul(entries[i].sourcePath, "sourcePath", i);
  }
  return entries;
}

Answer exportMvr(const Args& args) {
  std::vector<mvr::EmbedEntry> files;
  try {
    files = embedEntries(args.record("filesToEmbed"));
  } catch (const std::invalid_argument& refusal) {
    return Answer::error(refusal.what());
  }
  return Answer::value(resultJson(mvr::exportMvr(args.text("showJson"), args.text("outputPath"), files)));
}

}  // namespace

CommandFamily mvrExportCommands() {
  return {{"export_mvr",
           Runs::Archive,
           {{"showJson", ArgKind::Text},
            {"outputPath", ArgKind::Path},
            {"filesToEmbed", ArgKind::Record, [](const Json& value) { embedEntries(value); }}},
           exportMvr}};
}

}  // namespace kalverin
