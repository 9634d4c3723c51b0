// Files for tests: a temporary folder of their own, and whole files read and written.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kalverin::testing {

// A new folder under the system's temporary folder, removed with all it holds.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string file(const std::string& name) const;
  // `bytes` written to `name` inside the folder, its parent folders made; the file's path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

std::string readAll(const std::filesystem::path& file);
// Writes `content` to `file`, making its parent folders.
void writeAll(const std::filesystem::path& file, const std::string& content);
// Paths below a folder, relative to it and sorted; a leftover temporary file shows up here.
std::vector<std::string> entries(const std::filesystem::path& folder);

}  // namespace kalverin::testing
