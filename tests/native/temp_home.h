// A home folder in a fresh temporary directory, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kalverin {

// Each test gets a tree of its own, with the home folder two levels below root_ so that there is
// room for neighbours outside it.
class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalverin-home-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // The system's temporary folder may itself be reached through a symlink; resolving it here
    // lets tests compare root_ with resolved paths.
    root_ = std::filesystem::canonical(pattern);
    home_ = root_ / "home" / "ann";
    std::filesystem::create_directories(home_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  static void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  // Replaces "{home}" and "{root}" in a case's text.
  std::string expand(std::string text) const {
    for (const auto& [key, value] : {std::pair{std::string("{home}"), home_.string()},
                                     std::pair{std::string("{root}"), root_.string()}}) {
      // Searches from the start after each replacement, so it ends only because the folder's path
      // does not contain the placeholder.
      for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    }
    return text;
  }

  std::filesystem::path root_;
  std::filesystem::path home_;
};

}  // namespace kalverin
