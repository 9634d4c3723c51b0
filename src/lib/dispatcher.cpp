#include "lib/dispatcher.h"

namespace kalverin {

Dispatcher::Dispatcher(CommandFamily commands) : commands_(std::move(commands)) {}

void Dispatcher::dispatch(const std::string& name, const Json&, std::shared_ptr<Reply> reply) {
  reply->reject("Command " + name + " not found");
}

}  // namespace kalverin
