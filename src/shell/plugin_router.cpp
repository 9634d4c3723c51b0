#include "shell/plugin_router.h"

namespace kalverin {

void PluginRouter::add(const std::string& op, PluginOp run) {
  if (!ops_.emplace(op, std::move(run)).second) throw std::logic_error("duplicate plug-in operation " + op);
}

void PluginRouter::addSync(const std::string& op, SyncPluginOp run) {
  add(op, [run = std::move(run)](const OpCall& call, std::shared_ptr<Reply> reply) { reply->resolve(run(call.args)); });
}

void PluginRouter::call(const std::string& window, const std::string& op, const Json& args,
                        const std::shared_ptr<Reply>& reply) const {
  if (auto refused = grants_.refusal(window, op)) {
    reply->reject(*refused);
    return;
  }
  auto it = ops_.find(op);
  if (it == ops_.end()) {
    reply->reject(op + "(): Not Implemented");
    return;
  }
  try {
    static const Json empty = Json::object();
    it->second(OpCall{window, args.is_object() ? args : empty}, reply);
  } catch (const std::exception& error) {
    reply->reject(error.what());
  }
}

}  // namespace kalverin
