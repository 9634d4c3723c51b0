/*
 * Decides which exported files and folders may be opened, by combining a resolved exports folder
 * with a record of the files written there. Until a data folder is set, nothing is recorded and
 * nothing opens. Each public method resolves the folder through folder() before taking the lock
 * itself, because both use the same non-recursive mutex.
 */
#include "shell/exports_folder.h"

#include <sys/stat.h>

#include "shell/scope.h"

namespace kalverin {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPlotExtension = ".pdf";

// The slash test keeps siblings out: under root "/d/exports", "/d/exports/a.pdf" passes and
// "/d/exports2/a.pdf" does not.
bool atOrBelow(const fs::path& path, const fs::path& root) {
  const std::string& p = path.native();
  const std::string& r = root.native();
  return p == r || (p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/');
}

}  // namespace

void ExportsFolder::useDataFolder(const fs::path& root) {
  auto real = resolvePath((root / "KALVERIN_data").native());
  std::lock_guard lock(mutex_);
  dataFolder_ = std::move(real);
}

void ExportsFolder::noteWritten(const fs::path& real) {
  const auto exports = folder();
  if (!exports || !atOrBelow(real, *exports)) return;
  std::lock_guard lock(mutex_);
  written_.insert(real);
}

// Resolved again at each use, so a link put there later leads where it points.
std::optional<fs::path> ExportsFolder::folder() const {
  std::lock_guard lock(mutex_);
  if (!dataFolder_) return std::nullopt;
  return resolvePath((*dataFolder_ / "exports").native());
}

bool ExportsFolder::opens(const fs::path& real) const {
  const auto exports = folder();
  if (!exports || !atOrBelow(real, *exports)) return false;
  struct stat info;
  if (::stat(real.c_str(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) return true;
  std::lock_guard lock(mutex_);
  return S_ISREG(info.st_mode) && real.extension() == kPlotExtension && written_.contains(real);
}

}  // namespace kalverin
