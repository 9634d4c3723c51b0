// One answer for one command call; implementations complete at most once.
#pragma once

#include <string>

#include "commands/command.h"

namespace kalverin {

class Reply {
 public:
  virtual ~Reply() = default;
  virtual void resolve(const Json& value) = 0;
  // An answer already written as JSON text; replies that can pass the text on override this.
  virtual void resolveSerialized(const std::string& jsonText) { resolve(Json::parse(jsonText)); }
  virtual void reject(const std::string& text) = 0;
};

}  // namespace kalverin
