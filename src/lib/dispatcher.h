// Routes named command calls to the command table.
#pragma once

#include <memory>
#include <string>

#include "commands/command.h"
#include "lib/reply.h"

namespace kalverin {

class Dispatcher {
 public:
  explicit Dispatcher(CommandFamily commands);

  void dispatch(const std::string& name, const Json& args, std::shared_ptr<Reply> reply);

 private:
  CommandFamily commands_;
};

}  // namespace kalverin
