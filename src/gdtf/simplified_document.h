// The simplified fixture-type document the front end reads: compact JSON with
// every object's keys in byte order.
#pragma once

#include <string>
#include <string_view>

namespace kalverin::gdtf {

struct Simplified {
  bool ok;
  std::string text;  // the document, or "Failed to parse GDTF XML: " and the reason
};

Simplified simplify_gdtf_xml(std::string_view descriptionXml);

}  // namespace kalverin::gdtf
