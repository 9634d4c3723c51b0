// The number of DMX channels a mode spans, from its channels' offsets and the
// breaks of the geometry references below the mode's geometry.
#pragma once

#include <cstdint>
#include <vector>

#include "gdtf/description.h"

namespace kalverin::gdtf {

// `topLevel` is the fixture type's top-level geometry list.
std::uint32_t channelCount(const GdtfDMXMode& mode, const std::vector<GeometryChild>& topLevel);

}  // namespace kalverin::gdtf
