// An exclusive lock on a folder, shared with every running program that takes it:
// the show index is checked and replaced under it, so writes of two windows take turns.
#pragma once

#include <filesystem>
#include <system_error>

namespace kalverin {

class FolderLock {
 public:
  // Waits for the lock up to a few seconds; `error()` tells when it was not taken.
  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  const std::error_code& error() const { return error_; }

 private:
  int fd_ = -1;
  std::error_code error_;
};

}  // namespace kalverin
