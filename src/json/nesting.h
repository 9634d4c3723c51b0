// Outside JSON parsed with nlohmann, held to a depth: its writer, copies and comparisons
// recurse once per level of arrays and objects, so a value nested deeper than the stack
// allows would end the program wherever it is next written or copied.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/result.h"

namespace kalverin::json {

// The most arrays and objects open at once in a text read from outside.
inline constexpr std::size_t kMaxNesting = 128;

namespace detail {

// Ends the parse from inside nlohmann's callback; never leaves parseBounded.
struct TooDeep {};

}  // namespace detail

// The value of `text`, read no deeper than kMaxNesting: a level opened beyond it ends the
// parse with TooDeep ("it nests arrays and objects deeper than 128 levels"), text that is not
// JSON or holds a number out of range fails Malformed with nlohmann's description. `watch`,
// when given, sees every event.
template <class J>
Result<J> parseBounded(std::string_view text, typename J::parser_callback_t watch = nullptr) {
  const auto bound = [&watch](int depth, typename J::parse_event_t event, J& parsed) {
    const bool opens = event == J::parse_event_t::object_start || event == J::parse_event_t::array_start;
    if (opens && depth >= static_cast<int>(kMaxNesting)) throw detail::TooDeep{};
    return watch ? watch(depth, event, parsed) : true;
  };
  try {
    return J::parse(text, bound);
  } catch (const typename J::exception& error) {  // a parse error, or a number out of range
    return Failure{error.what(), std::nullopt, FailureStatus::Malformed};
  } catch (const detail::TooDeep&) {
    return Failure{"it nests arrays and objects deeper than " + std::to_string(kMaxNesting) + " levels", std::nullopt,
                   FailureStatus::TooDeep};
  }
}

}  // namespace kalverin::json
