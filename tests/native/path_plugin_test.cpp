#include "shell/path_plugin.h"

#include <gtest/gtest.h>

namespace kalverin {
namespace {

TEST(PathPlugin, JoinsAndNormalises) {
  const struct {
    std::vector<std::string> parts;
    const char* joined;
  } cases[] = {
      {{"/home/ann", "KALVERIN_data", "shows/json"}, "/home/ann/KALVERIN_data/shows/json"},
      {{"/home/ann/", "/KALVERIN_data/", "a.json"}, "/home/ann/KALVERIN_data/a.json"},
      {{"/home/ann", "..", "bob", ".", "x"}, "/home/bob/x"},
      {{"/home/ann", "", "3d files"}, "/home/ann/3d files"},
      {{"a", "b"}, "a/b"},
      {{"/"}, "/"},
      {{}, "."},
  };
  for (const auto& c : cases) EXPECT_EQ(joinPaths(c.parts), c.joined) << c.joined;
}

}  // namespace
}  // namespace kalverin
