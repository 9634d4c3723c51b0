/*
 * Tells whether a file's name turns up in the JSON index files that sit beside the given folders.
 * The constructor only derives the index paths; the first call of `names` gathers the last path
 * component of every text into one set, which that call and later ones search. `indexedIn` wraps
 * the question in a callable that shares ownership of the object, so its copies use the same set.
 */
#include "commands/library_indexes.h"

#include <vector>

#include "commands/file_io.h"
#include "commands/command.h"

namespace kalverin {
namespace {

namespace fs = std::filesystem;

std::string lastComponent(const std::string& text) {
  const auto separator = text.find_last_of("/\\");
  return separator == std::string::npos ? text : text.substr(separator + 1);
}

// Every text of the document, keys included, walked without recursion.
void collectNames(const Json& document, std::set<std::string>& names) {
  // Points into `document`, which must stay unchanged during the walk; deep nesting costs heap
  // memory here, not call depth.
  std::vector<const Json*> pending{&document};
  while (!pending.empty()) {
    const Json* value = pending.back();
    pending.pop_back();
    if (value->is_string()) names.insert(lastComponent(value->get_ref<const std::string&>()));
    if (value->is_object())
      for (const auto& [key, member] : value->items()) {
        names.insert(lastComponent(key));
        pending.push_back(&member);
      }
    if (value->is_array())
      for (const auto& member : *value) pending.push_back(&member);
  }
}

}  // namespace

LibraryIndexes::LibraryIndexes(const std::optional<std::string>& gdtfFolder,
                               const std::optional<std::string>& modelsFolder,
                               const std::optional<std::string>& mvrFolder) {
  // The index is a sibling of the folder: "/d/gdtf-files" gives "/d/user-library-index.json". An
  // unset folder adds no index.
  if (gdtfFolder) indexes_.push_back(fs::path(*gdtfFolder).parent_path() / "user-library-index.json");
  if (modelsFolder)
    indexes_.push_back(fs::path(*modelsFolder).parent_path() / "scene library" / "scene-library-index.json");
  if (mvrFolder) indexes_.push_back(fs::path(*mvrFolder).parent_path() / "shows-index.json");
}

bool LibraryIndexes::names(const fs::path& file) {
  if (!names_) {
    // Filled in before the reading, so an index that is absent or does not parse is passed over
    // and not tried again.
    names_.emplace();
    for (const auto& index : indexes_) {
      const Result<std::string> read = readTextFile(index);
      if (!read) continue;
      const Json document = Json::parse(*read, nullptr, false);
      if (!document.is_discarded()) collectNames(document, *names_);
    }
  }
  return names_->count(file.filename().string()) != 0;
}

mvr::IsIndexed indexedIn(std::shared_ptr<LibraryIndexes> indexes) {
  return [indexes = std::move(indexes)](const fs::path& file) { return indexes->names(file); };
}

}  // namespace kalverin
