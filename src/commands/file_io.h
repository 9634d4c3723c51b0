// File primitives shared by the command families: folder creation, whole-file
// reads as UTF-8 text and whole-file replacement through a temporary file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace kalverin {

// Creates `folder` and its missing parents (0777 before the umask); an existing folder is fine.
std::error_code makeFolders(const std::filesystem::path& folder);

struct TextRead {
  bool missing = false;   // the file does not exist
  std::string content;    // the text, when read
  std::string error;      // the failure, when neither read nor missing
  bool ok() const { return !missing && error.empty(); }
};

// Reads the whole file; content that is not valid UTF-8 is a failure.
TextRead readTextFile(const std::filesystem::path& file);

// Appends the whole file to `bytes`.
std::error_code readFileBytes(const std::filesystem::path& file, std::string& bytes);

// The next temporary path beside `target`: "{name}.{pid}-{counter}.tmp".
std::filesystem::path temporaryPathFor(const std::filesystem::path& target);

// Writes `data` to a temporary file beside `target`, flushes it to disk and renames
// it over `target`. On failure the temporary file is removed and `target` is unchanged.
std::error_code replaceFile(const std::filesystem::path& target, std::string_view data);

}  // namespace kalverin
