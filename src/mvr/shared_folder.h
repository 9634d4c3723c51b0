// A folder that every import shares (fixture types, models, kept archives): where a
// file named "x.ext" lands without replacing what other imports or the user put there.
// The folder is listed once; the names taken and the files' sizes and digests are then
// known in memory, so placing many files of one name costs in proportion to their number.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "mvr/content.h"

namespace kalverin::mvr {

// Whether a file of the folder is named in one of the data folder's indexes.
using IsIndexed = std::function<bool(const std::filesystem::path& file)>;

class SharedFolder {
 public:
  SharedFolder(std::filesystem::path folder, IsIndexed isIndexed);

  enum class Placing {
    Reuse,           // a file of that name family holds the same bytes already
    New,             // a free name
    ReplacePartial,  // a file no index names holds only the first part of these bytes: a cut-off earlier write
  };
  struct Place {
    std::string fileName;
    Placing placing;
  };

  // Whether a content placed in the folder is found by a later one of equal bytes.
  enum class Later { Found, NotLooked };

  // Where `content` named `fileName` goes: a file of equal bytes among "x.ext", "x-2.ext",
  // "x-3.ext", …, else the first of those names that is free or holds a cut-off copy. The
  // name is then taken by this content.
  Place place(const std::string& fileName, Content& content, Later later);

  const std::filesystem::path& path() const { return folder_; }

 private:
  struct Entry {
    bool existed;  // before this import
    bool regular;
    std::uint64_t size;
    bool examined = false;  // looked at as a cut-off copy once
    bool compared = false;  // its bytes compared with a content's once
    std::optional<Digest> digest;
  };
  // The files "x.ext", "x-2.ext", … of one name; `number` is a file's place in that row.
  struct Family {
    std::unordered_multimap<std::uint64_t, std::pair<std::string, unsigned>> undigested;
    std::map<std::pair<std::uint64_t, Digest>, std::pair<std::string, unsigned>> byContent;
    unsigned next = 1;  // names before it are taken
  };

  void list();
  void addToFamily(const std::string& family, const std::string& name, unsigned number, const Entry& entry);
  std::optional<std::string> equalFile(Family& family, Content& content);
  bool isCutOffCopy(const std::string& name, const Content& content);

  std::filesystem::path folder_;
  IsIndexed isIndexed_;
  bool listed_ = false;
  std::unordered_map<std::string, Entry> names_;
  std::unordered_map<std::string, Family> families_;
};

// The `number`th name of the row of `fileName`: itself for 1, else "x-N.ext", cut to fit a file name.
std::string numberedName(const std::string& fileName, unsigned number);

}  // namespace kalverin::mvr
