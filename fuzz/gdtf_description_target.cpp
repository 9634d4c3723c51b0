/*
 * Runs the GDTF simplifier on the input and reports whether it succeeded.
 */
#include "gdtf/simplified_document.h"
#include "targets.h"

namespace kalverin::fuzz {

Outcome readGdtfDescription(std::string_view input) {
  return gdtf::simplify_gdtf_xml(input).ok() ? Outcome::Read : Outcome::Refused;
}

}  // namespace kalverin::fuzz
