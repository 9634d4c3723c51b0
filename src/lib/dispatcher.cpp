#include "lib/dispatcher.h"

#include <stdexcept>
#include <system_error>
#include <thread>

#include "lib/arg_decoding.h"

namespace kalverin {

namespace {

// Decodes the arguments in the command's order, then runs it.
Answer decodeAndRun(const CommandSpec& command, const CallArgs& call, const DispatcherServices& services) {
  const Result<Json, ArgsFailure> payload = call.parsed();
  if (!payload) {
    const ArgsFailure& failure = payload.failure();
    return Answer::error(failure.tooDeep ? invalidArgs(*failure.tooDeep, command, failure.detail) : failure.detail);
  }
  Result<ArgValues> args = decodeArgs(command, *payload, call.bytes(), services);
  if (!args) return Answer::error(args.failure().detail);
  try {
    return command.run(std::move(*args));
  } catch (const std::exception& error) {
    // Commands answer their own failures; this only keeps a stray exception from ending the process.
    return Answer::error(command.name + " failed: " + error.what());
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

void Dispatcher::dispatch(const std::string& name, CallArgs call, std::shared_ptr<Reply> reply) {
  const auto found = commands_.find(name);
  if (found == commands_.end()) {
    reply->reject("Command " + name + " not found");
    return;
  }
  std::shared_ptr<const CommandSpec> command = found->second;
  if (command->runs == Runs::Gui) {
    reply->complete(decodeAndRun(*command, call, services_));
    return;
  }
  auto job = [command, call = std::move(call), reply, services = services_] {
    Answer result = decodeAndRun(*command, call, services).written();
    services.postToGui([reply, result = std::move(result)] { reply->complete(result); });
  };
  try {
    if (command->runs == Runs::Worker) {
      worker_.post(std::move(job));
    } else if (command->runs == Runs::Archive) {
      archives_.post(std::move(job));
    } else {
      // A task may wait on the network or the user for long; it gets a thread of its own.
      std::thread(std::move(job)).detach();
    }
  } catch (const std::system_error& error) {
    reply->reject("Failed to start command " + name + ": " + error.what());
  }
}

}  // namespace kalverin
