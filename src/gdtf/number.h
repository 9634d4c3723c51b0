// Number texts of a description: single-precision attribute values and the
// unsigned whole numbers of DMX breaks and offsets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/result.h"

namespace kalverin::gdtf {

// A 32-bit float from the value exactly as written, or the failure message.
Result<float> parseFloat32(std::string_view raw);

// An unsigned 32-bit whole number, white space at both ends allowed; none when it does not fit.
std::optional<std::uint32_t> parseUnsigned(std::string_view text);

}  // namespace kalverin::gdtf
