// The links of tests/data/openable-urls.json, each with whether the program opens it: the
// rule that the native side and the page share.
#pragma once

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kalverin::testing {

inline std::vector<std::pair<std::string, bool>> openableUrlCases() {
  std::ifstream file(std::string(KALVERIN_NATIVE_TEST_DIR) + "/../data/openable-urls.json");
  std::vector<std::pair<std::string, bool>> cases;
  for (const auto& link : nlohmann::json::parse(file)) cases.emplace_back(link.at("url"), link.at("opens"));
  return cases;
}

}  // namespace kalverin::testing
