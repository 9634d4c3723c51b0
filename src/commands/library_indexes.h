// The data folder's indexes that name files the MVR import may find in its folders:
// the user fixture library beside "gdtf-files", the scene library beside "3d files"
// and the show index beside the kept archives.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "mvr/shared_folder.h"

namespace kalverin {

class LibraryIndexes {
 public:
  LibraryIndexes(const std::optional<std::string>& gdtfFolder, const std::optional<std::string>& modelsFolder,
                 const std::optional<std::string>& mvrFolder);

  // Whether any of the indexes holds a text whose last path component is the file's name;
  // the indexes are read at the first question.
  bool names(const std::filesystem::path& file);

 private:
  std::vector<std::filesystem::path> indexes_;
  std::optional<std::set<std::string>> names_;
};

// `LibraryIndexes::names` as the import asks it.
mvr::IsIndexed indexedIn(std::shared_ptr<LibraryIndexes> indexes);

}  // namespace kalverin
