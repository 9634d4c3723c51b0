// The files one import writes: each under a temporary name of its own until every one is
// written, then all put in place together. When the import fails (or never commits),
// every file and folder it made is removed again, so the folders are as before.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "mvr/content.h"

namespace kalverin::mvr {

class StagedFiles {
 public:
  StagedFiles() = default;
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;
  // Removes everything written unless committed.
  ~StagedFiles();

  // Makes the folder with its missing parents.
  Result<void> makeFolder(const std::filesystem::path& folder);
  // Writes `content` beside `target` under a temporary name; `replace` lets it go over
  // the file at `target`, which otherwise must still be free when committed. The failure's
  // text names the target and the system's answer.
  Result<void> write(const std::filesystem::path& target, const Content& content, bool replace);
  // Puts every file in place as one batch (`placeFiles`); on failure removes all of them.
  Result<void> commit();

 private:
  struct Staged {
    std::filesystem::path temporary;
    std::filesystem::path target;
    bool replace;
    bool placed = false;
  };
  void rollBack();

  std::vector<Staged> staged_;
  std::vector<std::filesystem::path> madeFolders_;  // parents first
  bool committed_ = false;
};

}  // namespace kalverin::mvr
