/*
 * Looks up operations by name and runs each either inside the call or on the file worker. Every
 * call passes the grant check first.
 */
#include "shell/plugin_router.h"

namespace kalverin {

namespace {

const Json& objectOr(const Json& args) {
  // Arguments that are not an object count as empty, so each getter finds its key missing.
  static const Json empty = Json::object();
  return args.is_object() ? args : empty;
}

}  // namespace

void PluginRouter::add(const std::string& op, PluginOp run) {
  // emplace leaves an existing entry alone and says so, which turns a repeated name into an
  // exception at registration.
  if (!ops_.emplace(op, Entry{std::move(run), nullptr}).second) throw std::logic_error("duplicate plug-in operation " + op);
}

void PluginRouter::addSync(const std::string& op, AnsweringOp run) {
  add(op, [op, run = std::move(run)](const OpCall& call, std::shared_ptr<Reply> reply) {
    reply->complete(guardedAnswer(op, [&] { return run(call); }));
  });
}

void PluginRouter::addOnFileThread(const std::string& op, AnsweringOp run) {
  if (!ops_.emplace(op, Entry{nullptr, std::move(run)}).second) {
    throw std::logic_error("duplicate plug-in operation " + op);
  }
}

void PluginRouter::call(const std::string& window, const std::string& op, CallArgs args,
                        const std::shared_ptr<Reply>& reply) {
  // The grant comes before the lookup, so a window without it gets the same kind of refusal
  // whether or not the operation exists.
  if (auto allowed = grants_.check(window, op); !allowed) {
    reply->reject(allowed.failure().detail);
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
    // The OpCall refers to locals of this call, so an operation that answers later must copy what
    // it needs.
    it->second.run(OpCall{window, objectOr(*parsed), args.bytes()}, reply);
    return;
  }
  // The work may run after this call returns, so it owns copies of the names and the handler and
  // takes over the arguments.
  auto work = [op, run = it->second.onFileThread, window, args = std::move(args)] {
    const auto parsed = args.parsed();
    if (!parsed) return Answer::error(parsed.failure().detail);
    return guardedAnswer(op, [&] { return run(OpCall{window, objectOr(*parsed), args.bytes()}); });
  };
  files_->answer(op, std::move(work), reply);
}

}  // namespace kalverin
