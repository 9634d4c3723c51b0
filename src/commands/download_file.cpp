#include "commands/download_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands/file_io.h"
#include "files/file_placement.h"
#include "files/last_error.h"

namespace kalverin {

DownloadFile::DownloadFile(std::filesystem::path target)
    : target_(std::move(target)), temporary_(temporaryPathFor(target_)) {}

DownloadFile::~DownloadFile() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temporary_.c_str());
}

void DownloadFile::open() {
  fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) error_ = lastError();
}

bool DownloadFile::write(std::string_view bytes) {
  if (fd_ < 0) return false;
  error_ = writeAll(fd_, bytes);
  return !error_;
}

std::error_code DownloadFile::commit() {
  if (fd_ < 0) return error_ ? error_ : std::make_error_code(std::errc::bad_file_descriptor);
  struct stat existing {};
  if (::lstat(target_.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode))
    return std::make_error_code(std::errc::too_many_symbolic_link_levels);
  const int fd = fd_;
  fd_ = -1;
  std::error_code error = ::close(fd) == 0 ? std::error_code{} : lastError();
  if (!error) error = placeFile(temporary_, target_);
  if (error) ::unlink(temporary_.c_str());
  return error;
}

}  // namespace kalverin
