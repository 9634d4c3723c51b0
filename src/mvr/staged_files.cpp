/*
 * Keeps the files of an import in staged_ and its folders in madeFolders_, which together form the
 * undo list. write fills a temporary file and records it, commit hands the whole list to
 * placeFiles, and rollBack deletes what the two lists name. A failed makeFolder or write undoes
 * nothing by itself; that waits for the destructor. committed_ means that nothing is left to undo,
 * so a finished rollBack sets it too.
 */
#include "mvr/staged_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/file_bytes.h"
#include "files/file_placement.h"
#include "mvr/temporary_name.h"
#include "text/system_failure.h"

namespace kalverin::mvr {
namespace {

namespace fs = std::filesystem;

Failure failed(const fs::path& target, const char* what, const std::string& reason) {
  return Failure{"Cannot import: " + target.filename().string() + " " + what + ": " + reason};
}

Failure failed(const fs::path& target, const char* what, int error) {
  return failed(target, what, systemFailure(error).detail);
}

}  // namespace

StagedFiles::~StagedFiles() {
  if (!committed_) rollBack();
}

Result<void> StagedFiles::makeFolder(const fs::path& folder) {
  std::vector<fs::path> missing;
  std::error_code error;
  // Collects the deepest folder first: with only a present, a/b/c gives a/b/c, a/b, which are then
  // made in reverse. A dangling link counts as present, since symlink_status does not follow it.
  for (fs::path at = folder; !at.empty() && !fs::exists(fs::symlink_status(at, error)); at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) return failed(*it, "could not be made", errno);
    madeFolders_.push_back(*it);
  }
  if (!fs::is_directory(folder, error)) return failed(folder, "is not a folder", ENOTDIR);
  return {};
}

Result<void> StagedFiles::write(const fs::path& target, const Content& content, bool replace) {
  const fs::path temporary = temporaryBeside(target);
  Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (file.get() < 0) return failed(target, "could not be written", errno);
  // Recorded after the open succeeded but before any byte is written, so a half-written file is
  // removed later and a name O_EXCL found taken is left alone.
  staged_.push_back({temporary, target, replace});
  Result<void> written = content.writeTo(file.get());
  // Closing can still report a failed write, so its result counts as well.
  if (written) written = file.close();
  if (!written) return failed(target, "could not be written", written.failure().detail);
  return {};
}

Result<void> StagedFiles::commit() {
  std::vector<FileToPlace> files;
  files.reserve(staged_.size());
  // A name that another writer took meanwhile is not written over.
  for (const auto& file : staged_)
    files.push_back({file.temporary, file.target, file.replace ? Placement::Replace : Placement::KeepExisting});
  const PlacedFiles placed = placeFiles(files);
  // Renamed, though a folder could not be flushed: there to be removed again.
  for (std::size_t i = 0; i < placed.renamed; ++i) staged_[i].placed = true;
  if (!placed.placed) {
    Failure failure = failed(staged_[placed.failed].target, "could not be put in place", placed.placed.failure().detail);
    rollBack();
    return failure;
  }
  committed_ = true;
  return {};
}

// A cut-off copy that a placed file replaced is gone; everything else is as before.
void StagedFiles::rollBack() {
  for (const auto& file : staged_) ::unlink((file.placed ? file.target : file.temporary).c_str());
  staged_.clear();
  // rmdir removes only empty folders, so files go first and children before parents.
  for (auto it = madeFolders_.rbegin(); it != madeFolders_.rend(); ++it) ::rmdir(it->c_str());
  madeFolders_.clear();
  committed_ = true;
}

}  // namespace kalverin::mvr
