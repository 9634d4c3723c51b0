#include "shell/plugin_router.h"

#include <system_error>

namespace kalverin {

namespace {

const Json& objectOr(const Json& args) {
  static const Json empty = Json::object();
  return args.is_object() ? args : empty;
}

}  // namespace

void PluginRouter::add(const std::string& op, PluginOp run) {
  if (!ops_.emplace(op, Entry{std::move(run), nullptr}).second) throw std::logic_error("duplicate plug-in operation " + op);
}

void PluginRouter::addSync(const std::string& op, AnsweringOp run) {
  add(op, [run = std::move(run)](const OpCall& call, std::shared_ptr<Reply> reply) { reply->complete(run(call)); });
}

void PluginRouter::addOnFileThread(const std::string& op, AnsweringOp run) {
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
    const auto parsed = args.parsed();
    if (!parsed) return reply->reject(parsed.failure().detail);
    it->second.run(OpCall{window, objectOr(*parsed), args.bytes()}, reply);
    return;
  }
  auto job = [run = it->second.onFileThread, window, args = std::move(args), reply] {
    const auto parsed = args.parsed();
    if (!parsed) return reply->reject(parsed.failure().detail);
    reply->complete(run(OpCall{window, objectOr(*parsed), args.bytes()}).written());
  };
  try {
    fileThread_.post(std::move(job));
  } catch (const std::system_error& error) {
    reply->reject("Failed to start " + op + ": " + error.what());
  }
}

}  // namespace kalverin
