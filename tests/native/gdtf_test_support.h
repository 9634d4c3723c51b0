// Helpers for the fixture-type tests: descriptions built from fragments.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "gdtf/simplified_document.h"

namespace kalverin::test {

// A description whose fixture type holds `inner`.
inline std::string fixtureXml(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.2\">\n<FixtureType Name=\"F\">" + inner +
         "</FixtureType>\n</GDTF>";
}

// The simplified fixture-type object of `xml`; the error text as a JSON string when it fails.
inline nlohmann::json simplifiedFixture(const std::string& xml) {
  auto result = gdtf::simplify_gdtf_xml(xml);
  if (!result) return result.failure().detail;
  return nlohmann::json::parse(*result)["fixtureType"];
}

}  // namespace kalverin::test
