#include "lib/call_args.h"

namespace kalverin {

Json CallArgs::parsed() const {
  if (const auto* json = std::get_if<Json>(&source_)) return *json;
  const std::string_view text =
      std::holds_alternative<std::string>(source_) ? std::get<std::string>(source_) : std::get<SealedBytes>(source_).view();
  std::string key;  // the argument being read
  const Json::parser_callback_t watch = [&key](int depth, Json::parse_event_t event, Json& parsed) {
    if (depth == 1 && event == Json::parse_event_t::key) key = parsed.get<std::string>();
    const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && depth >= static_cast<int>(kMaxNesting)) throw TooDeep(key);
    return true;
  };
  Json value = Json::parse(text, watch, false);
  if (value.is_discarded()) throw std::invalid_argument("Malformed message");
  return value;
}

}  // namespace kalverin
