#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kalverin::xml {

// The offset of the first byte that does not belong to a well-formed UTF-8
// sequence (overlong forms, surrogates and code points past U+10FFFF are not).
std::optional<std::size_t> firstInvalidUtf8(std::string_view text);

}  // namespace kalverin::xml
