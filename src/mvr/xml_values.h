// Values read from the scene description: attributes, texts and integers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "xml/xml_reader.h"

namespace kalverin::mvr {

// The first well-formed attribute of that name, references replaced; a value
// with an unknown reference reads as an empty text.
std::optional<std::string> read_attr(const xml::PullReader& reader, std::string_view name);

// Text with its references replaced, or an empty text when one is unknown.
std::string decodedText(std::string_view raw, std::size_t offset);

// An optional sign and decimal digits only, within the range.
std::optional<std::int64_t> readI64Text(std::string_view text);
// An optional "+" and decimal digits only, within the range.
std::optional<std::uint32_t> readU32Text(std::string_view text);

}  // namespace kalverin::mvr
