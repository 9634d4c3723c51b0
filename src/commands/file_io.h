// File primitives shared by the command families: folder creation, whole-file
// reads (as UTF-8 text, as bytes, piece by piece) and whole-file replacement through
// a temporary file. Failures carry the system's text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "bridge/sealed_bytes.h"
#include "text/result.h"

namespace kalverin {

// Creates `folder` and its missing parents (0777 before the umask); an existing folder is fine.
Result<void> makeFolders(const std::filesystem::path& folder);

// Reads the whole file as text: a file that does not exist fails NotFound, content that is not
// valid UTF-8 fails too.
Result<std::string> readTextFile(const std::filesystem::path& file);

// The file's first `count` bytes, fewer when it is shorter.
Result<std::string> readFileHead(const std::filesystem::path& file, std::size_t count);

// The file's bytes from `offset` to its end in a sealed memory file.
Result<SealedBytes> readFileSealed(const std::filesystem::path& file, std::uint64_t offset = 0);

// The next temporary path beside `target`: "{name}.{pid}-{counter}.tmp".
std::filesystem::path temporaryPathFor(const std::filesystem::path& target);

// Writes `data` and then the bytes of `more` to `temporary` and puts it in `target`'s place
// (`placeFile`: flushed, renamed, the folder flushed). On failure the temporary file is removed
// and `target` is unchanged.
Result<void> replaceFileVia(const std::filesystem::path& target, const std::filesystem::path& temporary,
                            std::string_view data, const SealedBytes* more = nullptr);

// `replaceFileVia` with the next temporary path beside `target`.
Result<void> replaceFile(const std::filesystem::path& target, std::string_view data);

// Copies `source` to a new file `target` through a temporary file beside it; an existing
// `target` fails Exists ("File exists") and is left alone. A copy that fails midway is removed.
Result<void> copyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace kalverin
