// The one road by which a finished temporary file takes its target's place, so that what is
// told as saved survives a power cut: the file's bytes flushed to the disk, the file renamed
// onto its target, then the folder's new entry flushed. Every file written for the user goes
// this way, alone or in a batch of files placed together.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

#include "text/result.h"

namespace kalverin {

enum class Placement {
  Replace,       // over whatever file holds the target's name
  KeepExisting,  // only while no file holds it: "file exists" otherwise, and nothing moves
};

// Flushes `temporary`, renames it onto `target` and flushes `target`'s folder, in that order;
// stops at the first failure, the system's text. A failure before the rename leaves
// `temporary` and `target` as they were; the caller removes `temporary`.
Result<void> placeFile(const std::filesystem::path& temporary, const std::filesystem::path& target,
                       Placement placement = Placement::Replace);

struct FileToPlace {
  std::filesystem::path temporary;
  std::filesystem::path target;
  Placement placement = Placement::Replace;
};

// How far a batch came. On failure, `failed` is the file whose flush or rename failed, or
// the first file renamed into the folder whose flush failed.
struct PlacedFiles {
  Result<void> placed;
  std::size_t failed = 0;
  std::size_t renamed = 0;  // the first `renamed` files lie at their targets
};

// Places the files together: every temporary file flushed, then each renamed onto its target
// in turn, then each of their folders flushed once. Stops at the first failure; a failure
// before the renames leaves every file as it was.
PlacedFiles placeFiles(const std::vector<FileToPlace>& files);

// The system calls of a placement, each answering 0 or -1 with errno set; tests put in their
// own to see them in order or to make one of them fail.
struct PlacementCalls {
  std::function<int(int fd)> flushFile;
  std::function<int(const char* from, const char* to, Placement placement)> rename;
  std::function<int(int fd)> flushFolder;
};

// The system's calls.
PlacementCalls systemPlacementCalls();

// While it lives, placements make `calls` instead of the system's. For tests only.
class PlacementCallsForTest {
 public:
  explicit PlacementCallsForTest(PlacementCalls calls);
  ~PlacementCallsForTest();
  PlacementCallsForTest(const PlacementCallsForTest&) = delete;
  PlacementCallsForTest& operator=(const PlacementCallsForTest&) = delete;

 private:
  PlacementCalls calls_;
};

}  // namespace kalverin
