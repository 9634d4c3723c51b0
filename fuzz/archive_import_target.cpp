/*
 * Puts the raw input on disk as an archive, imports it twice and checks what the imports leave
 * behind. The first import fills an emptied data folder; the second meets the files already there.
 * A broken expectation is thrown as std::logic_error, while an archive that both imports turn down
 * is an ordinary Refused.
 */
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "mvr/mvr_import.h"
#include "targets.h"

namespace kalverin::fuzz {
namespace {

namespace fs = std::filesystem;

// A folder of this process's own, removed when it ends.
class WorkFolder {
 public:
  WorkFolder() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, and path_
    // is set only after it succeeds.
    std::string pattern = (fs::temp_directory_path() / "kalverin-fuzz-import-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make the work folder");
    path_ = pattern;
  }
  ~WorkFolder() {
    // With an error_code, a failed removal does not throw filesystem_error out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void check(bool holds, const char* fault) {
  if (!holds) throw std::logic_error(fault);
}

bool holdsTemporaryFiles(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().extension() == ".tmp") return true;
  return false;
}

}  // namespace

Outcome importArchive(std::string_view input) {
  static const WorkFolder work;
  const fs::path data = work.path() / "data";
  const fs::path source = work.path() / "show.mvr";
  // Files left by the previous input would otherwise meet the first import, and the result would
  // depend on the order of inputs.
  fs::remove_all(data);
  // The unnamed stream closes at the end of this statement, so the bytes are on disk before
  // importMvr opens the file.
  std::ofstream(source, std::ios::binary).write(input.data(), static_cast<std::streamsize>(input.size()));
  const mvr::ImportFolders folders{(data / "gdtf").string(), (data / "shows").string(), (data / "3d").string()};
  const auto quiet = [](const char*, std::optional<std::uint32_t>, std::optional<std::uint32_t>) {};
  const auto first = mvr::importMvr(source.string(), folders, quiet);
  // Again, from the kept copy when there is one: members now meet files of their names.
  const fs::path kept = data / "shows" / "show.mvr";
  const bool fromKept = fs::exists(kept);
  const auto again = mvr::importMvr((fromKept ? kept : source).string(), folders, quiet);
  check(fileBytes(source) == input, "the import changed its source");
  check(!fromKept || fileBytes(kept) == input, "the kept copy is not the archive");
  check(first.success == again.success, "the same archive imported twice answered differently");
  // The directory iterator throws on a missing folder, hence the exists test first.
  check(!fs::exists(data) || !holdsTemporaryFiles(data), "an import left a temporary file");
  return first.success ? Outcome::Read : Outcome::Refused;
}

}  // namespace kalverin::fuzz
