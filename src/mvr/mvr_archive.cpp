/*
 * Builds the archive wholly in memory and writes it to disk as a separate step, so a failure while
 * packing touches no output file. Packing shares one ZIP writer and one set of used names: a
 * writer failure ends it, while a file that is refused or cannot be read is noted in `missing` and
 * packing goes on. Writing fills a temporary file and moves it to the target last, so a failure
 * before the move leaves an existing archive there as it was.
 */
#include "mvr/mvr_archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <optional>
#include <set>

#include "files/file_bytes.h"
#include "files/file_placement.h"
#include "mvr/archive_names.h"
#include "mvr/own_records.h"
#include "mvr/temporary_name.h"
#include "text/system_failure.h"
#include "zip/zip_writer.h"

namespace kalverin::mvr {
namespace {

const std::string kDescriptionName = "GeneralSceneDescription.xml";

// Adds one entry, wording the writer's failure with the entry's name.
Result<void> addEntry(zip::ZipWriter& writer, const std::string& name, std::string_view bytes, bool description) {
  Result<void> added = writer.add(name, bytes);
  if (added) return added;
  // TooLarge is worded as a failed write, any other status as a failed add: "a.gdtf" over a limit
  // gives "ZIP: failed to write a.gdtf: ...".
  const bool adding = added.failure().status != FailureStatus::TooLarge;
  const std::string& detail = added.failure().detail;
  if (description)
    return Failure{std::string(adding ? "ZIP: failed to create XML entry: " : "ZIP: failed to write XML: ") + detail};
  return Failure{(adding ? "ZIP: failed to add " : "ZIP: failed to write ") + name + ": " + detail};
}

// Leaves an entry out, saying why on the console and in the missing list.
void refuse(MvrArchive& archive, const std::string& archiveName, const std::string& reason) {
  std::cerr << "export_mvr: left out \"" << archiveName << "\": " << reason << "\n";
  archive.missing.push_back(archiveName + " (refused: " + reason + ")");
}

}  // namespace

Result<MvrArchive> build_mvr_zip(std::string_view description, const std::optional<std::string>& ownRecords,
                                 const std::vector<EmbedEntry>& files, std::time_t now) {
  MvrArchive archive;
  zip::ZipWriter writer(now);
  if (auto added = addEntry(writer, kDescriptionName, description, true); !added) return added.failure();
  // The archive format holds one entry per name.
  std::set<std::string> names{kDescriptionName};
  if (ownRecords) {
    if (auto added = addEntry(writer, ownRecordsMember(), *ownRecords, false); !added) return added.failure();
    // Reserved only when the records were written, so that a listed file of the same name is then
    // refused as repeated.
    names.insert(ownRecordsMember());
  }
  for (const auto& file : files) {
    if (const auto named = checkArchiveName(file.archiveName); !named) {
      refuse(archive, file.archiveName, named.failure().detail);
      continue;
    }
    // Names are compared exactly, and before the file is read, so a repeat costs no disk access.
    if (names.count(file.archiveName) != 0) {
      refuse(archive, file.archiveName, "repeated archive name");
      continue;
    }
    const auto bytes = readWholeFile(file.sourcePath);
    if (!bytes) {
      archive.missing.push_back(file.archiveName);
      continue;
    }
    if (auto added = addEntry(writer, file.archiveName, *bytes, false); !added) return added.failure();
    // Recorded only after the entry is in: if the first of two files named "a.gdtf" cannot be
    // read, it is listed as missing and the second still gets the name.
    names.insert(file.archiveName);
  }
  auto bytes = writer.finish();
  if (!bytes) return Failure{"ZIP: failed to finalise archive: " + bytes.failure().detail};
  archive.bytes = std::move(*bytes);
  return archive;
}

Result<void> writeMvrFile(const std::string& outputPath, const std::vector<std::uint8_t>& bytes) {
  const std::string temporary = temporaryBeside(outputPath).string();
  // A name of its own: what an earlier write left behind is never in the way, followed or replaced.
  Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (file.get() < 0) return Failure{"Failed to write MVR file: " + lastSystemFailure().detail};
  Result<void> written = writeAll(file.get(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // The file is closed whether or not the write succeeded, but the result of closing counts only
  // after a good write, so the first failure is the one reported.
  if (auto closed = file.close(); written) written = closed;
  if (!written) {
    ::unlink(temporary.c_str());
    return Failure{"Failed to write MVR file: " + written.failure().detail};
  }
  if (auto placed = placeFile(temporary, outputPath); !placed) {
    ::unlink(temporary.c_str());
    return Failure{"Failed to move MVR file into place: " + placed.failure().detail};
  }
  return {};
}

}  // namespace kalverin::mvr
