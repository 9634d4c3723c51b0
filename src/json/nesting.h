// Outside JSON parsed with nlohmann, held to a depth: its writer, copies and comparisons
// recurse once per level of arrays and objects, so a value nested deeper than the stack
// allows would end the program wherever it is next written or copied.
#pragma once

#include <cstddef>
#include <string>

namespace kalverin::json {

// The most arrays and objects open at once in a text read from outside.
inline constexpr std::size_t kMaxNesting = 128;

// Thrown out of the parse by nestingBound's callback; caught where the parse starts.
struct TooDeep {};

// A parser callback that ends the parse with TooDeep where a value opens a level beyond
// kMaxNesting, and passes every event on to `watch` when one is given.
template <class J>
typename J::parser_callback_t nestingBound(typename J::parser_callback_t watch = nullptr) {
  return [watch = std::move(watch)](int depth, typename J::parse_event_t event, J& parsed) {
    const bool opens = event == J::parse_event_t::object_start || event == J::parse_event_t::array_start;
    if (opens && depth >= static_cast<int>(kMaxNesting)) throw TooDeep{};
    return watch ? watch(depth, event, parsed) : true;
  };
}

// Why such a text was not read.
inline std::string tooDeepReason() {
  return "it nests arrays and objects deeper than " + std::to_string(kMaxNesting) + " levels";
}

}  // namespace kalverin::json
