#include "shell/program_folder.h"

namespace kalverin {

std::filesystem::path folderBesideProgram(const char* name, const std::filesystem::path& buildFallback) {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    auto beside = executable.parent_path() / name;
    if (std::filesystem::is_directory(beside, error)) return beside;
  }
  return buildFallback;
}

}  // namespace kalverin
