/*
 * Turns a call's stored arguments into one JSON object on demand: an object is copied out, while
 * text is parsed with bounded nesting and a callback that remembers the current top-level key, so
 * a too-deep failure can name its argument.
 */
#include "lib/call_args.h"

#include "json/nesting.h"

namespace kalverin {

Result<Json, ArgsFailure> CallArgs::parsed() const {
  if (const auto* json = std::get_if<Json>(&source_)) return *json;
  const std::string_view text =
      std::holds_alternative<std::string>(source_) ? std::get<std::string>(source_) : std::get<SealedBytes>(source_).view();
  std::string key;  // the argument being read
  const Json::parser_callback_t watch = [&key](int depth, Json::parse_event_t event, Json& parsed) {
    // Deeper keys are passed over: in {"a":{"b":[]}} the key stays "a" while b is read.
    if (depth == 1 && event == Json::parse_event_t::key) key = parsed.get<std::string>();
    return true;
  };
  Result<Json> value = json::parseBounded<Json>(text, watch);
  if (value) return std::move(*value);
  if (value.failure().status == FailureStatus::TooDeep) return ArgsFailure{"recursion limit exceeded", key};
  return ArgsFailure{"Malformed message", std::nullopt};
}

}  // namespace kalverin
