// Routes named command calls to the command table: decodes the arguments in each
// command's order, runs it where its spec says and gives the call its one answer.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "commands/command.h"
#include "lib/call_args.h"
#include "lib/call_worker.h"
#include "lib/dispatcher_services.h"
#include "lib/reply.h"

namespace kalverin {

class Dispatcher {
 public:
  // Throws std::invalid_argument when two commands share a name. Runs::Worker commands run on
  // `files` (shared with the plug-ins' file operations, so file work keeps one order), or on a
  // worker of the dispatcher's own without one.
  Dispatcher(CommandFamily commands, DispatcherServices services, CallWorker* files = nullptr);

  // Called on the GUI thread. Runs::Gui commands answer inside the call; the others decode
  // their arguments and write their answer's text where they run, then answer through
  // services.postToGui.
  void dispatch(const std::string& name, CallArgs args, std::shared_ptr<Reply> reply);

 private:
  std::unordered_map<std::string, std::shared_ptr<const CommandSpec>> commands_;
  DispatcherServices services_;
  CallWorker ownFiles_;
  // Runs::Worker commands, one after another as they would run on the GUI thread.
  CallWorker* files_;
  // Runs::Archive commands, one after another beside them.
  CallWorker archives_;
  // A task may wait on the network or the user for long; each gets a thread of its own.
  CallWorker tasks_{CallWorker::Threads::EachCall};
};

}  // namespace kalverin
