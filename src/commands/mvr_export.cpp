#include "commands/mvr_export.h"

#include <stdexcept>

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

Answer exportMvr(const Args& args) {
  std::vector<mvr::EmbedEntry> files;
  try {
    files = mvr::readEmbedEntries(args.record("filesToEmbed"));
  } catch (const std::invalid_argument& refusal) {
    return Answer::error(refusal.what());
  }
  return Answer::value(resultJson(mvr::exportMvr(args.text("showJson"), args.text("outputPath"), files)));
}

}  // namespace

CommandFamily mvrExportCommands() {
  return {{"export_mvr",
           Runs::Worker,
           {{"showJson", ArgKind::Text},
            {"outputPath", ArgKind::Text},
            {"filesToEmbed", ArgKind::Record, [](const Json& value) { mvr::readEmbedEntries(value); }}},
           exportMvr}};
}

}  // namespace kalverin
