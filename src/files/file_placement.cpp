#include "files/file_placement.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace kalverin {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// Renames without replacing: a name that another writer took meanwhile fails with EEXIST.
int renameKeepingExisting(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // File systems without that rename: a second link, then the temporary name removed.
  if (::link(from, to) != 0) return -1;
  ::unlink(from);
  return 0;
}

int systemRename(const char* from, const char* to, Placement placement) {
  return placement == Placement::Replace ? ::rename(from, to) : renameKeepingExisting(from, to);
}

const PlacementCalls kSystem = systemPlacementCalls();
std::atomic<const PlacementCalls*> current{&kSystem};

// Opens `path` with `flags` and flushes it with `flush`. A special file that cannot be
// flushed (EINVAL) has nothing to flush.
std::error_code flushOpened(const char* path, int flags, const std::function<int(int)>& flush) {
  const int fd = ::open(path, flags | O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return lastError();
  const int flushed = flush(fd);
  const int error = errno;
  ::close(fd);
  return flushed == 0 || error == EINVAL ? std::error_code{} : std::error_code{error, std::generic_category()};
}

}  // namespace

PlacementCalls systemPlacementCalls() { return {::fsync, systemRename, ::fsync}; }

std::error_code placeFile(const std::filesystem::path& temporary, const std::filesystem::path& target,
                          Placement placement) {
  const PlacementCalls& calls = *current.load();
  // A link is moved as a link: its entry is all there is of it, and the folder's flush covers it.
  const auto flushed = flushOpened(temporary.c_str(), O_NOFOLLOW, calls.flushFile);
  if (flushed && flushed != std::errc::too_many_symbolic_link_levels) return flushed;
  if (calls.rename(temporary.c_str(), target.c_str(), placement) != 0) return lastError();
  const std::filesystem::path folder = target.parent_path();
  return flushOpened(folder.empty() ? "." : folder.c_str(), O_DIRECTORY, calls.flushFolder);
}

PlacementCallsForTest::PlacementCallsForTest(PlacementCalls calls) : calls_(std::move(calls)) { current = &calls_; }

PlacementCallsForTest::~PlacementCallsForTest() { current = &kSystem; }

}  // namespace kalverin
