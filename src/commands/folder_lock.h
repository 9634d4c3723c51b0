// An exclusive lock on a folder, shared with every running program that takes it:
// the show index is checked and replaced under it, so writes of two windows take turns.
#pragma once

#include <filesystem>

#include "text/result.h"

namespace kalverin {

class FolderLock {
 public:
  // Waits for the lock up to a few seconds; `held()` fails with the system's text when it was not taken.
  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  const Result<void>& held() const { return held_; }

 private:
  int fd_ = -1;
  Result<void> held_;
};

}  // namespace kalverin
