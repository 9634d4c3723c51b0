// Optional record values written into JSON answers.
#pragma once

#include <optional>

#include "commands/command.h"

namespace kalverin {

// Sets `key` only when the value is present.
template <class T>
void putIfSet(Json& json, const char* key, const std::optional<T>& value) {
  if (value) json[key] = *value;
}

// The value, or null when it is absent.
template <class T>
Json valueOrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace kalverin
