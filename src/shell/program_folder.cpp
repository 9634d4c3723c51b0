/*
 * Builds full paths for folders installed with the program by reading where the running executable
 * lies from /proc/self/exe.
 */
#include "shell/program_folder.h"

#include <cstdio>

namespace kalverin {

std::filesystem::path folderFromProgram(const std::filesystem::path& relative) {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    std::fprintf(stderr, "the program's own folder is not known (%s); looking for %s from the working folder\n",
                 error.message().c_str(), relative.c_str());
    return relative;
  }
  // /opt/app/bin/prog with ../lib gives /opt/app/lib; the tidying is textual, so the folder need
  // not exist.
  return (executable.parent_path() / relative).lexically_normal();
}

}  // namespace kalverin
