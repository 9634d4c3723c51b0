#include "commands/file_version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands/folder_lock.h"

namespace kalverin {

std::string fileVersion(const struct stat& info) {
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
         std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

std::string renameIfUnchanged(const std::filesystem::path& from, const std::filesystem::path& to,
                              const std::string& expectedVersion) {
  const FolderLock lock(to.parent_path());
  if (lock.error()) return lock.error().message();
  struct stat info;
  if (::stat(to.c_str(), &info) == 0) {
    if (fileVersion(info) != expectedVersion) return kFileChanged;
  } else if (errno != ENOENT) {
    return std::strerror(errno);
  }
  if (::rename(from.c_str(), to.c_str()) != 0) return std::strerror(errno);
  return {};
}

}  // namespace kalverin
