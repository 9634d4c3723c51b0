// Reads the text of a description.xml into the typed model in one pass.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "gdtf/description.h"

namespace kalverin::gdtf {

// Deeper "Geometry"/"Axis" nesting fails the read instead of exhausting the stack.
inline constexpr int kMaxGeometryDepth = 100;

// The model, or the bare failure message.
std::variant<GdtfRoot, std::string> readDescription(std::string_view xml);

}  // namespace kalverin::gdtf
