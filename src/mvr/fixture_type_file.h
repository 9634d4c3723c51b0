// What makes a member named *.gdtf a fixture-type file: a ZIP archive holding description.xml.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kalverin::mvr {

// The bytes a fixture-type file must begin with to be looked at further.
inline constexpr std::size_t kFixtureTypeHead = 4;

// Why a file beginning with `head` (its first kFixtureTypeHead bytes, or all of a shorter
// one) is no fixture-type file; none when it may be one.
std::optional<std::string> fixtureTypeHeadRefusal(std::string_view head);

// Why the whole `bytes` are no fixture-type file; none when they are one.
std::optional<std::string> fixtureTypeRefusal(std::string_view bytes);

}  // namespace kalverin::mvr
