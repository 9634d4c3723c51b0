// The build-time description of the application handed to the shell once.
#pragma once

#include <string>
#include <vector>

#include "shell/grant.h"
#include "shell/packed_files.h"

namespace kalverin {

struct Identity {
  std::string productName;
  std::string version;
  std::string identifier;
  std::string executable;
  std::string authors;
  std::string description;
};

struct WindowConfig {
  std::string label;
  std::string url;  // path inside the packed files
  std::string title;
  int width = 0;
  int height = 0;
  // The smallest the user may make it; 0 leaves it to the content.
  int minWidth = 0;
  int minHeight = 0;
};

struct ShellContext {
  Identity identity;
  std::vector<WindowConfig> windows;
  PackedFiles packedFiles;
  AccessList access;
};

}  // namespace kalverin
