/*
 * Streams a download into a temporary file and moves it over the target on commit. `open` comes
 * first, then the writes, then `commit`; an open descriptor marks a file not yet committed, which
 * the destructor closes and removes.
 */
#include "commands/download_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "commands/file_io.h"
#include "files/file_bytes.h"
#include "files/file_placement.h"
#include "text/system_failure.h"

namespace kalverin {

DownloadFile::DownloadFile(std::filesystem::path target)
    : target_(std::move(target)), temporary_(temporaryPathFor(target_)) {}

DownloadFile::~DownloadFile() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temporary_.c_str());
}

void DownloadFile::open() {
  // O_EXCL refuses a name that already exists, so no other file is overwritten.
  fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) written_ = lastSystemFailure();
}

bool DownloadFile::write(std::string_view bytes) {
  if (fd_ < 0) return false;
  written_ = writeAll(fd_, bytes);
  return written_.ok();
}

Result<void> DownloadFile::commit() {
  if (fd_ < 0 && !written_) return written_;
  // No descriptor and no recorded failure: never opened, or already committed.
  if (fd_ < 0) return systemFailure(EBADF);
  struct stat existing {};
  if (::lstat(target_.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode)) return systemFailure(ELOOP);
  // Clearing `fd_` first leaves the destructor nothing to close or remove.
  Result<void> placed = Descriptor(std::exchange(fd_, -1)).close();
  if (placed) placed = placeFile(temporary_, target_);
  if (!placed) ::unlink(temporary_.c_str());
  return placed;
}

}  // namespace kalverin
