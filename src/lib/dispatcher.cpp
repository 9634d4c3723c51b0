#include "lib/dispatcher.h"

#include <stdexcept>
#include <system_error>
#include <thread>

#include "lib/arg_decoding.h"

namespace kalverin {

namespace {

Answer runCommand(const CommandSpec& command, const Args& args) {
  try {
    return command.run(args);
  } catch (const std::exception& error) {
    // Commands answer their own failures; this only keeps a stray exception from ending the process.
    return Answer::error(command.name + " failed: " + error.what());
  }
}

void answer(Reply& reply, const Answer& result) {
  if (result.isSerialized()) {
    reply.resolveSerialized(result.serializedText());
  } else if (result.ok()) {
    reply.resolve(result.json());
  } else {
    reply.reject(result.errorText());
  }
}

}  // namespace

Dispatcher::Dispatcher(CommandFamily commands, DispatcherServices services) : services_(std::move(services)) {
  for (auto& command : commands) {
    const std::string name = command.name;
    if (!commands_.emplace(name, std::make_shared<const CommandSpec>(std::move(command))).second) {
      throw std::invalid_argument("Command " + name + " is registered twice");
    }
  }
}

void Dispatcher::dispatch(const std::string& name, const Json& payload, std::shared_ptr<Reply> reply) {
  const auto found = commands_.find(name);
  if (found == commands_.end()) {
    reply->reject("Command " + name + " not found");
    return;
  }
  std::shared_ptr<const CommandSpec> command = found->second;
  Args args;
  if (auto rejection = decodeArgs(*command, payload, services_, args)) {
    reply->reject(*rejection);
    return;
  }
  if (command->runs == Runs::Gui) {
    answer(*reply, runCommand(*command, args));
    return;
  }
  auto job = [command, args = std::move(args), reply, post = services_.postToGui] {
    auto result = runCommand(*command, args);
    post([reply, result = std::move(result)] { answer(*reply, result); });
  };
  try {
    if (command->runs == Runs::Worker) {
      worker_.post(std::move(job));
    } else {
      // A task may wait on the network or the user for long; it gets a thread of its own.
      std::thread(std::move(job)).detach();
    }
  } catch (const std::system_error& error) {
    reply->reject("Failed to start command " + name + ": " + error.what());
  }
}

}  // namespace kalverin
