// Routes named command calls to the command table: decodes the arguments in each
// command's order, runs it where its spec says and gives the call its one answer.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "commands/command.h"
#include "lib/call_args.h"
#include "lib/dispatcher_services.h"
#include "lib/reply.h"
#include "lib/serial_worker.h"

namespace kalverin {

class Dispatcher {
 public:
  // Throws std::invalid_argument when two commands share a name.
  Dispatcher(CommandFamily commands, DispatcherServices services);

  // Called on the GUI thread. Runs::Gui commands answer inside the call; the others decode
  // their arguments and write their answer's text where they run, then answer through
  // services.postToGui.
  void dispatch(const std::string& name, CallArgs args, std::shared_ptr<Reply> reply);

 private:
  std::unordered_map<std::string, std::shared_ptr<const CommandSpec>> commands_;
  DispatcherServices services_;
  // Runs::Worker commands, one after another as they would run on the GUI thread.
  SerialWorker worker_;
  // Runs::Archive commands, one after another beside them.
  SerialWorker archives_;
};

}  // namespace kalverin
