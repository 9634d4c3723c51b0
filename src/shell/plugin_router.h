// The shell's plug-in operations by name ("fs.read_text_file", ...), each call
// checked against the window's grant first.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "lib/reply.h"
#include "shell/grant.h"

namespace kalverin {

// Thrown by an operation to reject the call with its text.
struct OpError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct OpCall {
  const std::string& window;  // label of the calling window
  const Json& args;
};

// An operation answers through the reply, now or later (dialogs, the secret store).
using PluginOp = std::function<void(const OpCall& call, std::shared_ptr<Reply> reply)>;
// An operation that answers at once; it throws OpError to reject.
using SyncPluginOp = std::function<Json(const Json& args)>;

class PluginRouter {
 public:
  explicit PluginRouter(GrantChecker grants) : grants_(std::move(grants)) {}

  void add(const std::string& op, PluginOp run);
  void addSync(const std::string& op, SyncPluginOp run);

  // Refuses an operation outside the grant, then runs it; never throws.
  void call(const std::string& window, const std::string& op, const Json& args,
            const std::shared_ptr<Reply>& reply) const;

  const GrantChecker& grants() const { return grants_; }

 private:
  GrantChecker grants_;
  std::map<std::string, PluginOp> ops_;
};

}  // namespace kalverin
