/*
 * Runs the export as a chain: the show JSON is parsed, written as a scene description into a
 * string, packed with the files to embed, and saved. The first step that fails ends it with its
 * message, and the output path is touched only by the last one.
 */
#include "mvr/mvr_export.h"

#include <ctime>

#include "mvr/mvr_archive.h"
#include "mvr/scene_writer.h"

namespace kalverin::mvr {
namespace {

ExportMvrResult failed(std::string message) {
  ExportMvrResult result;
  result.error = std::move(message);
  return result;
}

}  // namespace

ExportMvrResult exportMvr(std::string_view showJson, const std::string& outputPath,
                          const std::vector<EmbedEntry>& filesToEmbed) {
  const Result<ShowData> show = readShowData(showJson);
  if (!show) return failed("Failed to parse show data: " + show.failure().detail);
  StringSink description;
  Result<WrittenScene> scene = writeSceneDescription(*show, description);
  if (!scene) return failed(scene.failure().detail);
  Result<MvrArchive> archive = build_mvr_zip(description.text(), scene->ownRecords, filesToEmbed, std::time(nullptr));
  if (!archive) return failed(archive.failure().detail);
  if (auto written = writeMvrFile(outputPath, archive->bytes); !written) return failed(written.failure().detail);
  // Files left out do not fail the export; they are handed back beside the success. The values
  // follow the field order of `ExportMvrResult`.
  return {true, outputPath, std::move(archive->missing), std::nullopt, std::move(scene->notWritten)};
}

}  // namespace kalverin::mvr
