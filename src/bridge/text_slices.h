// Long UTF-8 texts taken in slices that each end on a whole character.
#pragma once

#include <cstddef>
#include <string_view>

namespace kalverin::bridge {

// The length of the first slice of `text` of at most `most` bytes (all of it when it is
// shorter) that does not cut a character in two.
std::size_t firstSliceLength(std::string_view text, std::size_t most);

}  // namespace kalverin::bridge
