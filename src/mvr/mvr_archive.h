// Packs a scene description and the files it names into an MVR archive, and
// puts the archive in place through a temporary file.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mvr/export_records.h"

namespace kalverin::mvr {

struct MvrArchive {
  std::vector<std::uint8_t> bytes;
  // Entries left out: unreadable files by archive name, refused names with the reason.
  std::vector<std::string> missing;
};

// The description first, then our own records' member when there is one, then the readable
// files in order; the failure's text is the message the command answers with.
Result<MvrArchive> build_mvr_zip(std::string_view description, const std::optional<std::string>& ownRecords,
                         const std::vector<EmbedEntry>& files, std::time_t now);

// Writes a temporary file of its own beside `outputPath` and puts it in `outputPath`'s place
// (`placeFile`: flushed, renamed, the folder flushed).
// On failure the temporary file is removed; the failure's text is the command's message.
Result<void> writeMvrFile(const std::string& outputPath, const std::vector<std::uint8_t>& bytes);

}  // namespace kalverin::mvr
