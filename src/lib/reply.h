// One answer for one command call; implementations complete at most once.
#pragma once

#include <string>

#include "commands/command.h"

namespace kalverin {

class Reply {
 public:
  virtual ~Reply() = default;
  virtual void resolve(const Json& value) = 0;
  virtual void reject(const std::string& text) = 0;
};

}  // namespace kalverin
