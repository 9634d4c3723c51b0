// What makes a member named *.gdtf a fixture-type file: a ZIP archive holding description.xml.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/result.h"

namespace kalverin::mvr {

// The bytes a fixture-type file must begin with to be looked at further.
inline constexpr std::size_t kFixtureTypeHead = 4;

// Done when a file beginning with `head` (its first kFixtureTypeHead bytes, or all of a
// shorter one) may be a fixture-type file; else fails with why it is none.
Result<void> checkFixtureTypeHead(std::string_view head);

// Done when the whole `bytes` are a fixture-type file; else fails with why they are none.
Result<void> checkFixtureType(std::string_view bytes);

}  // namespace kalverin::mvr
