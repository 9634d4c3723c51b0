// The exports folder of the data folder the page works in, as the data-folder commands last
// saw it, and the files the file plug-in wrote into it: what the opener may open.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace kalverin {

class ExportsFolder {
 public:
  // `root` holds KALVERIN_data; its links are followed now.
  void useDataFolder(const std::filesystem::path& root);
  // The file plug-in wrote the file at this resolved path (kept when inside the exports folder).
  void noteWritten(const std::filesystem::path& real);
  // True for the exports folder, a folder inside it, or a plot (".pdf") that the file plug-in
  // wrote inside it since the program started; `real` is a resolved path.
  bool opens(const std::filesystem::path& real) const;

 private:
  std::optional<std::filesystem::path> folder() const;

  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> dataFolder_;  // the real KALVERIN_data
  std::set<std::filesystem::path> written_;
};

}  // namespace kalverin
