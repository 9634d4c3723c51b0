/*
 * Offers the export of a show to an MVR archive as a command. The entries to embed are parsed and
 * checked for NUL characters while the arguments are read, so `exportMvr` gets only entries that
 * passed; it then runs the export and turns the result into JSON.
 */
#include "commands/mvr_export.h"


#include "commands/nul_free_path.h"
#include "commands/optional_json.h"
#include "mvr/mvr_export.h"

namespace kalverin {
namespace {

// `filePath` and `error` keep their keys even when unset, whereas `notWritten` appears only when
// it has entries.
Json resultJson(const mvr::ExportMvrResult& result) {
  Json json = Json::object();
  json["success"] = result.success;
  json["filePath"] = valueOrNull(result.filePath);
  json["missingGdtf"] = result.missingGdtf;
  json["error"] = valueOrNull(result.error);
  if (!result.notWritten.empty()) json["notWritten"] = result.notWritten;
  return json;
}

std::optional<Failure> refuseNul(const std::string& path, const char* field, std::size_t index) {
  if (!holdsNul(path)) return std::nullopt;
  return Failure{"invalid value at index " + std::to_string(index) + ": " + field + " " + Json(path).dump() +
                     ", expected " + kPathWithoutNul,
                 std::nullopt};
}

// The entries to embed; both names are paths (on disk and in the archive).
Result<std::vector<mvr::EmbedEntry>> embedEntries(const Json& value) {
  Result<std::vector<mvr::EmbedEntry>> entries = mvr::readEmbedEntries(value);
  if (!entries) return entries;
  // The first bad path refuses the whole list; within an entry, `archiveName` is tested before
  // `sourcePath`.
  for (std::size_t i = 0; i < entries->size(); ++i) {
    if (auto refused = refuseNul((*entries)[i].archiveName, "archiveName", i)) return *refused;
    if (auto refused = refuseNul((*entries)[i].sourcePath, "sourcePath", i)) return *refused;
  }
  return entries;
}

struct ExportMvrArgs {
  std::string showJson;
  std::string outputPath;
  std::vector<mvr::EmbedEntry> filesToEmbed;
};

Answer exportMvr(const ExportMvrArgs& args) {
  return Answer::value(resultJson(mvr::exportMvr(args.showJson, args.outputPath, args.filesToEmbed)));
}

}  // namespace

CommandFamily mvrExportCommands() {
  return {command<ExportMvrArgs>("export_mvr", Runs::Archive,
                                 {arg<ArgKind::Text>("showJson", &ExportMvrArgs::showJson),
                                  arg<ArgKind::Path>("outputPath", &ExportMvrArgs::outputPath),
                                  recordArg("filesToEmbed", &ExportMvrArgs::filesToEmbed, embedEntries)},
                                 exportMvr)};
}

}  // namespace kalverin
