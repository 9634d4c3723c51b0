// File primitives shared by the command families: folder creation, whole-file
// reads (as UTF-8 text, as bytes, piece by piece) and whole-file replacement through
// a temporary file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "bridge/sealed_bytes.h"

namespace kalverin {

// Writes all of `data` to `fd`, resuming after interruptions.
std::error_code writeAll(int fd, std::string_view data);

// Creates `folder` and its missing parents (0777 before the umask); an existing folder is fine.
std::error_code makeFolders(const std::filesystem::path& folder);

struct TextRead {
  bool missing = false;  // the file does not exist
  std::string content;   // the text, when read
  std::string error;     // the failure, when neither read nor missing
  bool ok() const { return !missing && error.empty(); }
};

// Reads the whole file; content that is not valid UTF-8 is a failure.
TextRead readTextFile(const std::filesystem::path& file);

// Appends the whole file to `bytes`.
std::error_code readFileBytes(const std::filesystem::path& file, std::string& bytes);

// Hands the file's bytes from `offset` to its end to `sink`, piece by piece; stops at the first failure.
std::error_code readFileTo(const std::filesystem::path& file, const std::function<std::error_code(std::string_view)>& sink,
                           std::uint64_t offset = 0);

// The file's first `count` bytes, fewer when it is shorter.
std::error_code readFileHead(const std::filesystem::path& file, std::size_t count, std::string& head);

// The whole file in a sealed memory file.
std::error_code readFileSealed(const std::filesystem::path& file, std::optional<SealedBytes>& bytes,
                               std::uint64_t offset = 0);

// The next temporary path beside `target`: "{name}.{pid}-{counter}.tmp".
std::filesystem::path temporaryPathFor(const std::filesystem::path& target);

// Writes `data` and then the bytes of `more` to `temporary` and puts it in `target`'s place
// (`placeFile`: flushed, renamed, the folder flushed). On failure the temporary file is removed
// and `target` is unchanged.
std::error_code replaceFileVia(const std::filesystem::path& target, const std::filesystem::path& temporary,
                               std::string_view data, const SealedBytes* more = nullptr);

// `replaceFileVia` with the next temporary path beside `target`.
std::error_code replaceFile(const std::filesystem::path& target, std::string_view data);

// Copies `source` to a new file `target` through a temporary file beside it; an existing
// `target` fails with "file exists" and is left alone. A copy that fails midway is removed.
std::error_code copyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace kalverin
