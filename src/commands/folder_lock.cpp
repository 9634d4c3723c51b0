/*
 * Takes an exclusive flock on a folder's descriptor, trying every 5 ms for about 5 seconds, and
 * keeps it as long as the object lives. A constructor cannot return a failure, so it is left in
 * held_, which the caller must test before relying on the lock.
 */
#include "commands/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "text/system_failure.h"

namespace kalverin {
namespace {

// A holder only keeps the lock for one check and one write.
constexpr auto kPatience = std::chrono::seconds(5);
constexpr auto kRetry = std::chrono::milliseconds(5);

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder) {
  // The parent path of a bare file name is empty and stands for the current folder.
  fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    held_ = lastSystemFailure();
    return;
  }
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > giveUp) {
      held_ = lastSystemFailure();
      ::close(fd_);
      // Keeps a closed descriptor from counting as a held lock.
      fd_ = -1;
      return;
    }
    std::this_thread::sleep_for(kRetry);
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace kalverin
