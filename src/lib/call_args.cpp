#include "lib/call_args.h"

#include <stdexcept>

namespace kalverin {

Json CallArgs::parsed() const {
  if (const auto* json = std::get_if<Json>(&source_)) return *json;
  const std::string_view text =
      std::holds_alternative<std::string>(source_) ? std::get<std::string>(source_) : std::get<SealedBytes>(source_).view();
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) throw std::invalid_argument("Malformed message");
  return value;
}

}  // namespace kalverin
