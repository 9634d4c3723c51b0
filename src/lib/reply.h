// One answer for one command call; implementations complete at most once.
#pragma once

#include <string>

#include "commands/command.h"

namespace kalverin {

class Reply {
 public:
  virtual ~Reply() = default;
  // Every answer comes through here; replies that can pass on texts and bytes as they are override it.
  virtual void complete(const Answer& answer) {
    if (answer.ok()) {
      resolve(answer.json());
    } else {
      reject(answer.errorText());
    }
  }
  virtual void resolve(const Json& value) = 0;
  virtual void reject(const std::string& text) = 0;
};

}  // namespace kalverin
