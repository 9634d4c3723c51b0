#include "shell/plugin_router.h"

#include <system_error>

namespace kalverin {

namespace {

const Json& objectOr(const Json& args) {
  static const Json empty = Json::object();
  return args.is_object() ? args : empty;
}

// Runs an operation, turning what it throws into its rejection.
template <class Run>
void guarded(const std::shared_ptr<Reply>& reply, Run&& run) {
  try {
    run();
  } catch (const std::exception& error) {
    reply->reject(error.what());
  }
}

}  // namespace

void PluginRouter::add(const std::string& op, PluginOp run) {
  if (!ops_.emplace(op, Entry{std::move(run), nullptr}).second) throw std::logic_error("duplicate plug-in operation " + op);
}

void PluginRouter::addSync(const std::string& op, SyncPluginOp run) {
  add(op, [run = std::move(run)](const OpCall& call, std::shared_ptr<Reply> reply) { reply->resolve(run(call.args)); });
}

void PluginRouter::addOnFileThread(const std::string& op, FileOp run) {
  if (!ops_.emplace(op, Entry{nullptr, std::move(run)}).second) {
    throw std::logic_error("duplicate plug-in operation " + op);
  }
}

void PluginRouter::call(const std::string& window, const std::string& op, CallArgs args,
                        const std::shared_ptr<Reply>& reply) {
  if (auto refused = grants_.refusal(window, op)) {
    reply->reject(*refused);
    return;
  }
  auto it = ops_.find(op);
  if (it == ops_.end()) {
    reply->reject(op + "(): Not Implemented");
    return;
  }
  if (it->second.run) {
    guarded(reply, [&] {
      const Json parsed = args.parsed();
      it->second.run(OpCall{window, objectOr(parsed), args.bytes()}, reply);
    });
    return;
  }
  auto job = [run = it->second.onFileThread, window, args = std::move(args), reply] {
    guarded(reply, [&] {
      const Json parsed = args.parsed();
      reply->complete(run(OpCall{window, objectOr(parsed), args.bytes()}).written());
    });
  };
  try {
    fileThread_.post(std::move(job));
  } catch (const std::system_error& error) {
    reply->reject("Failed to start " + op + ": " + error.what());
  }
}

}  // namespace kalverin
