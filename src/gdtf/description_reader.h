// Reads the text of a description.xml into the model in one pass.
#pragma once

#include <string>
#include <string_view>

#include "gdtf/description.h"
#include "text/result.h"

namespace kalverin::gdtf {

// Deeper "Geometry"/"Axis" nesting fails the read instead of exhausting the stack.
inline constexpr int kMaxGeometryDepth = 100;

// The failure of a description whose simplified document would hold more than twice its
// text (plus 1 MiB): a small text of many empty parts cannot make a large answer.
inline constexpr const char* kTooLargeDocument = "the simplified document would be more than twice the size of the description";

// A text of the model with its entities replaced (they were checked when it was read); in
// `scratch` when any were.
std::string_view decodedText(const Description& description, Raw value, std::string& scratch);

// The model, whose texts point into `xml`, or the bare failure message.
Result<Description> readDescription(std::string_view xml);

}  // namespace kalverin::gdtf
