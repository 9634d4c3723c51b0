// Number texts of a description: decimal attribute values and the unsigned whole
// numbers of DMX breaks and offsets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/result.h"

namespace kalverin::gdtf {

// A double from the value exactly as written, or the failure message; beyond the range of
// doubles it is infinite or zero.
Result<double> parseDecimal(std::string_view raw);

// An unsigned 32-bit whole number, white space at both ends allowed; none when it does not fit.
std::optional<std::uint32_t> parseUnsigned(std::string_view text);

}  // namespace kalverin::gdtf
