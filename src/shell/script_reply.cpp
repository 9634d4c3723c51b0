/*
 * Answers a page's script message once, on the main loop, whichever thread finishes the call. The
 * object holds one reference to the context and one to the reply. The first call of complete, or
 * the destructor when none came, passes both to a queued task, which releases them after
 * answering.
 */
#include "shell/script_reply.h"

#include "shell/main_loop.h"

namespace kalverin {

ScriptReply::ScriptReply(JSCContext* context, WebKitScriptMessageReply* reply)
    : context_(JSC_CONTEXT(g_object_ref(context))), reply_(webkit_script_message_reply_ref(reply)) {}

ScriptReply::~ScriptReply() {
  if (!done_) {
    // Never leave the page's promise pending.
    auto* reply = reply_;
    auto* context = context_;
    onMainLoop([reply, context] {
      webkit_script_message_reply_return_error_message(reply, "Command ended without an answer");
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
    return;
  }
}

void ScriptReply::resolve(const Json& value) {
  // Text that is not UTF-8 (a file's bytes, a path) must not end the process; it becomes U+FFFD.
  complete(value.dump(-1, ' ', false, Json::error_handler_t::replace), false);
}

void ScriptReply::resolveSerialized(const std::string& jsonText) { complete(jsonText, false); }

void ScriptReply::reject(const std::string& text) { complete(text, true); }

void ScriptReply::complete(std::string payload, bool isError) {
  // The exchange lets one answer through even when two threads race; a second would use references
  // that the first one's task releases.
  if (done_.exchange(true)) return;
  // Copied to locals because the task may run after this object is gone.
  auto* reply = reply_;
  auto* context = context_;
  onMainLoop([reply, context, payload = std::move(payload), isError] {
    if (isError) {
      webkit_script_message_reply_return_error_message(reply, payload.c_str());
    } else {
      JSCValue* value = jsc_value_new_from_json(context, payload.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  });
}

}  // namespace kalverin
