#include "mvr/mvr_archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <set>

#include "files/file_placement.h"
#include "mvr/archive_names.h"
#include "mvr/file_bytes.h"
#include "mvr/own_records.h"
#include "mvr/temporary_name.h"
#include "zip/zip_writer.h"

namespace kalverin::mvr {
namespace {

const std::string kDescriptionName = "GeneralSceneDescription.xml";

std::string osError() { return std::strerror(errno); }

// Adds one entry, wording the writer's failure with the entry's name.
void addEntry(zip::ZipWriter& writer, const std::string& name, std::string_view bytes, bool description) {
  try {
    writer.add(name, bytes);
  } catch (const zip::ZipWriteError& e) {
    const bool adding = e.stage() == zip::ZipStage::AddEntry;
    if (description)
      throw ExportFailure(std::string(adding ? "ZIP: failed to create XML entry: " : "ZIP: failed to write XML: ") +
                          e.what());
    throw ExportFailure((adding ? "ZIP: failed to add " : "ZIP: failed to write ") + name + ": " + e.what());
  }
}

// Leaves an entry out, saying why on the console and in the missing list.
void refuse(MvrArchive& archive, const std::string& archiveName, const std::string& reason) {
  std::cerr << "export_mvr: left out \"" << archiveName << "\": " << reason << "\n";
  archive.missing.push_back(archiveName + " (refused: " + reason + ")");
}

}  // namespace

MvrArchive build_mvr_zip(std::string_view description, const std::optional<std::string>& ownRecords,
                         const std::vector<EmbedEntry>& files, std::time_t now) {
  MvrArchive archive;
  try {
    zip::ZipWriter writer(now);
    addEntry(writer, kDescriptionName, description, true);
    // The archive format holds one entry per name.
    std::set<std::string> names{kDescriptionName};
    if (ownRecords) {
      addEntry(writer, ownRecordsMember(), *ownRecords, false);
      names.insert(ownRecordsMember());
    }
    for (const auto& file : files) {
      if (const auto refusal = archiveNameRefusal(file.archiveName)) {
        refuse(archive, file.archiveName, *refusal);
        continue;
      }
      if (names.count(file.archiveName) != 0) {
        refuse(archive, file.archiveName, "repeated archive name");
        continue;
      }
      const auto bytes = readWholeFile(file.sourcePath);
      if (!bytes) {
        archive.missing.push_back(file.archiveName);
        continue;
      }
      addEntry(writer, file.archiveName, *bytes, false);
      names.insert(file.archiveName);
    }
    archive.bytes = writer.finish();
  } catch (const zip::ZipWriteError& e) {
    const bool starting = e.stage() == zip::ZipStage::AddEntry;
    throw ExportFailure(std::string(starting ? "ZIP: failed to create XML entry: " : "ZIP: failed to finalise archive: ") +
                        e.what());
  }
  return archive;
}

void writeMvrFile(const std::string& outputPath, const std::vector<std::uint8_t>& bytes) {
  const std::string temporary = temporaryBeside(outputPath).string();
  // A name of its own: what an earlier write left behind is never in the way, followed or replaced.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) throw ExportFailure("Failed to write MVR file: " + osError());
  const bool written = writeAll(fd, bytes.data(), bytes.size());
  const std::string writeError = written ? "" : osError();
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    const std::string reason = written ? osError() : writeError;
    ::unlink(temporary.c_str());
    throw ExportFailure("Failed to write MVR file: " + reason);
  }
  if (const auto error = placeFile(temporary, outputPath)) {
    ::unlink(temporary.c_str());
    throw ExportFailure("Failed to move MVR file into place: " + error.message());
  }
}

}  // namespace kalverin::mvr
