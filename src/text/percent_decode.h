// Percent-encoded text (RFC 3986) decoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalverin::text {

// nullopt for a broken escape or an encoded NUL.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace kalverin::text
