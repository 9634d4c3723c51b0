// The shell's plug-in operations by name ("fs.read_text_file", ...), each call
// checked against the window's grant first.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "lib/call_args.h"
#include "lib/call_worker.h"
#include "lib/reply.h"
#include "shell/grant.h"

namespace kalverin {

struct OpCall {
  const std::string& window;  // label of the calling window
  const Json& args;
  const std::optional<SealedBytes>& bytes;  // the call's byte payload, if any
};

// An operation answers through the reply, now or later (dialogs, the secret store), a
// rejection with its text included.
using PluginOp = std::function<void(const OpCall& call, std::shared_ptr<Reply> reply)>;
// An operation that gives its answer, or its rejection as an error answer, when it returns.
using AnsweringOp = std::function<Answer(const OpCall& call)>;

class PluginRouter {
 public:
  // File operations run on `files` (shared with the command table's file commands), or on a
  // worker of the router's own without one.
  explicit PluginRouter(GrantChecker grants, CallWorker* files = nullptr)
      : grants_(std::move(grants)), files_(files ? files : &ownFiles_) {}

  void add(const std::string& op, PluginOp run);
  // Runs inside the call on the GUI thread.
  void addSync(const std::string& op, AnsweringOp run);
  // Runs on the file worker, one call after another in arrival order, so the window never
  // waits for a disk or a large file; its arguments are read there too.
  void addOnFileThread(const std::string& op, AnsweringOp run);

  // Refuses an operation outside the grant, then runs it; never throws.
  void call(const std::string& window, const std::string& op, CallArgs args, const std::shared_ptr<Reply>& reply);

  const GrantChecker& grants() const { return grants_; }

 private:
  struct Entry {
    PluginOp run;
    AnsweringOp onFileThread;
  };
  GrantChecker grants_;
  std::map<std::string, Entry> ops_;
  CallWorker ownFiles_;
  CallWorker* files_;
};

}  // namespace kalverin
