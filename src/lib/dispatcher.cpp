/*
 * Finds a command by name and answers its call on the GUI thread or on one of three workers, as
 * the command's spec says. On whichever thread is chosen, decodeAndRun parses the arguments,
 * decodes them and runs the command, stopping at the first failure.
 */
#include "lib/dispatcher.h"

#include <stdexcept>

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
  // The guard turns a standard exception from the command into an error answer; the values are
  // moved in because they serve this one run.
  return guardedAnswer(command.name, [&] { return command.run(std::move(*args)); });
}

}  // namespace

Dispatcher::Dispatcher(CommandFamily commands, DispatcherServices services, CallWorker* files)
    : services_(std::move(services)), files_(files ? files : &ownFiles_) {
  for (auto& command : commands) {
    // Copied before the command is moved into the table, since the message below still needs it.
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
  CallWorker& worker = command->runs == Runs::Worker ? *files_ : command->runs == Runs::Archive ? archives_ : tasks_;
  // A task's detached thread may outlive this object, so the job shares ownership of the command
  // and carries its own call and services instead of capturing the dispatcher.
  worker.answer(
      "command " + name,
      [command, call = std::move(call), services = services_] { return decodeAndRun(*command, call, services); },
      reply, services_.postToGui);
}

}  // namespace kalverin
