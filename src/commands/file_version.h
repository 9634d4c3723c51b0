// A file's version, and a rename over a file that happens only while the file is still at the
// version its writer last saw.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace kalverin {

// Device, inode, size and modification time as one text: writing the file, or renaming
// another file over it, gives it a new version.
std::string fileVersion(const struct stat& info);

// Why `renameIfUnchanged` refused.
inline constexpr const char* kFileChanged = "the file changed since it was read";

// Renames `from` over `to` under the lock of `to`'s folder, which every running program takes,
// only while `to` does not exist or is still at `expectedVersion`. Empty on success, else the
// reason: `kFileChanged` or the system's text.
std::string renameIfUnchanged(const std::filesystem::path& from, const std::filesystem::path& to,
                              const std::string& expectedVersion);

}  // namespace kalverin
