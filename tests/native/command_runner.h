// Helpers for command tests: a temporary folder, and calling a command of a family
// with arguments built from a JSON object the way the dispatcher decodes them.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/command.h"

namespace kalverin::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalverin-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline Answer runCommand(const CommandFamily& family, const std::string& name, const Json& json,
                         AppHandle* app = nullptr) {
  const auto spec = std::find_if(family.begin(), family.end(), [&](const CommandSpec& c) { return c.name == name; });
  if (spec == family.end()) throw std::invalid_argument("no command " + name);
  Args args;
  for (const auto& arg : spec->args) {
    switch (arg.kind) {
      case ArgKind::Text:
        args.set(arg.key, json.at(arg.key).get<std::string>());
        break;
      case ArgKind::TextList:
        args.set(arg.key, json.at(arg.key).get<std::vector<std::string>>());
        break;
      case ArgKind::Bytes:
        args.set(arg.key, json.at(arg.key).get<std::vector<std::uint8_t>>());
        break;
      case ArgKind::App:
        args.set(arg.key, app);
        break;
      default:
        throw std::invalid_argument("argument kind not supported by the test runner");
    }
  }
  return spec->run(args);
}

inline std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeAll(const std::filesystem::path& file, const std::string& content) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// Paths below a folder, relative to it and sorted; a leftover temporary file shows up here.
inline std::vector<std::string> entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(entry.path().lexically_relative(folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kalverin::testing
