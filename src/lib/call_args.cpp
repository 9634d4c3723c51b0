#include "lib/call_args.h"

namespace kalverin {

namespace {

// Ends the parse at once from inside the reader's callback; caught where the parse starts.
struct StopAtDepth {};

}  // namespace

Result<Json, ArgsFailure> CallArgs::parsed() const {
  if (const auto* json = std::get_if<Json>(&source_)) return *json;
  const std::string_view text =
      std::holds_alternative<std::string>(source_) ? std::get<std::string>(source_) : std::get<SealedBytes>(source_).view();
  std::string key;  // the argument being read
  const Json::parser_callback_t watch = [&key](int depth, Json::parse_event_t event, Json& parsed) {
    if (depth == 1 && event == Json::parse_event_t::key) key = parsed.get<std::string>();
    const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && depth >= static_cast<int>(kMaxNesting)) throw StopAtDepth{};
    return true;
  };
  Json value;
  try {
    value = Json::parse(text, watch, false);
  } catch (const StopAtDepth&) {
    return ArgsFailure{"recursion limit exceeded", key};
  }
  if (value.is_discarded()) return ArgsFailure{"Malformed message", std::nullopt};
  return value;
}

}  // namespace kalverin
