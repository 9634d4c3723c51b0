#include "files/file_placement.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <set>

#include "text/system_failure.h"

namespace kalverin {
namespace {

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

// Opens `path` with `flags` and flushes it with `flush`: 0, or the errno. A special file that
// cannot be flushed (EINVAL) has nothing to flush.
int flushOpened(const char* path, int flags, const std::function<int(int)>& flush) {
  const int fd = ::open(path, flags | O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  const int flushed = flush(fd);
  const int error = errno;
  ::close(fd);
  return flushed == 0 || error == EINVAL ? 0 : error;
}

// Hands the file's bytes to the disk without waiting, so that the flushes that follow wait
// for writes already under way and share the file system's journal commits. Only a hint:
// the flush is what holds.
void startWriting(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  ::close(fd);
}

// A link is moved as a link: its entry is all there is of it, and the folder's flush covers it.
int flushTemporary(const std::filesystem::path& temporary, const PlacementCalls& calls) {
  const int error = flushOpened(temporary.c_str(), O_NOFOLLOW, calls.flushFile);
  return error == ELOOP ? 0 : error;
}

std::filesystem::path folderOf(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.parent_path();
  return folder.empty() ? "." : folder;
}

}  // namespace

PlacementCalls systemPlacementCalls() { return {::fsync, systemRename, ::fsync}; }

Result<void> placeFile(const std::filesystem::path& temporary, const std::filesystem::path& target,
                       Placement placement) {
  return placeFiles({{temporary, target, placement}}).placed;
}

PlacedFiles placeFiles(const std::vector<FileToPlace>& files) {
  const PlacementCalls& calls = *current.load();
  if (files.size() > 1)
    for (const auto& file : files) startWriting(file.temporary);
  for (std::size_t i = 0; i < files.size(); ++i)
    if (const int error = flushTemporary(files[i].temporary, calls)) return {systemFailure(error), i, 0};
  for (std::size_t i = 0; i < files.size(); ++i)
    if (calls.rename(files[i].temporary.c_str(), files[i].target.c_str(), files[i].placement) != 0)
      return {lastSystemFailure(), i, i};
  std::set<std::filesystem::path> flushed;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::filesystem::path folder = folderOf(files[i].target);
    if (!flushed.insert(folder).second) continue;
    if (const int error = flushOpened(folder.c_str(), O_DIRECTORY, calls.flushFolder))
      return {systemFailure(error), i, files.size()};
  }
  return {{}, 0, files.size()};
}

PlacementCallsForTest::PlacementCallsForTest(PlacementCalls calls) : calls_(std::move(calls)) { current = &calls_; }

PlacementCallsForTest::~PlacementCallsForTest() { current = &kSystem; }

}  // namespace kalverin
