// A real full disk for tests: a small tmpfs mounted in a child process that has a mount
// namespace of its own (as root, or in a user namespace of its own otherwise), so the
// mount is seen by nothing else and goes with the child.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

namespace kalverin::testing {

struct MountRefused {
  std::string reason;
};

// Runs `work` in a child with a tmpfs of `bytes` mounted on `folder` (which must exist) and
// gives back the text `work` returned, or why no such mount could be made.
std::variant<std::string, MountRefused> inSmallFileSystem(const std::filesystem::path& folder, std::size_t bytes,
                                                          const std::function<std::string()>& work);

}  // namespace kalverin::testing
