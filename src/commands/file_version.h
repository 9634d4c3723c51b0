// A file's version, and a rename over a file that happens only while the file is still at the
// version its writer last saw.
#pragma once

#include <filesystem>
#include <string>

#include "text/result.h"

namespace kalverin {

// A version is the file's device, inode, size and modification time with the SHA-256 digest
// of its bytes: writing the file, renaming another file over it, or changing any of its bytes
// (whatever size and time it is given afterwards) gives it a new version.

// The version of the file open at `fd`, whose bytes are read from its start to tell it; fails
// with the system's text.
Result<std::string> readFileVersion(int fd);

// A file's bytes with the version of exactly those bytes.
struct VersionedBytes {
  std::string bytes;
  std::string version;
};

// Reads the whole file. A file that a writer changes while it is read is read again, a few
// times at most. Fails with the system's text or `kKeptChanging`.
Result<VersionedBytes> readVersioned(const std::filesystem::path& file);

inline constexpr const char* kKeptChanging = "the file kept changing while it was read";

// Why `renameIfUnchanged` refused.
inline constexpr const char* kFileChanged = "the file changed since it was read";

// Puts `from` in the place of `to` (flushed, renamed, the folder flushed) under the lock of
// `to`'s folder, which every running program takes, only while `to` does not exist or is still
// at `expectedVersion`. Fails with `kFileChanged` or the system's text.
Result<void> renameIfUnchanged(const std::filesystem::path& from, const std::filesystem::path& to,
                               const std::string& expectedVersion);

}  // namespace kalverin
