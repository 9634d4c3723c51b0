#include "shell/leave_request.h"

#include <memory>

#include "shell/main_loop.h"

namespace kalverin {

namespace {

// The page's guard answers true when it holds the request to ask the user first.
constexpr const char* kAskPage =
    "(() => { const held = window.__kalverinLeaveRequested; return typeof held === 'function' && held() === true; })()";

// Asked when the page does not answer: it may hold work it has not saved.
constexpr const char* kNotResponding = "The window's page is not responding";
constexpr const char* kWhatIsLost = "Changes it has not saved are lost if the window closes now.";

}  // namespace

// One question to a page: the window, the load asked for (none: the close) and that load's
// decision, referenced until it is taken.
struct LeaveRequests::Asked {
  LeaveRequests* requests;
  std::string label;
  std::optional<std::string> load;
  WebKitPolicyDecision* decision = nullptr;
};

void LeaveRequests::askToClose(const std::string& label, WebKitWebView* view) {
  if (!view) {
    close(label);
    return;
  }
  if (!webkit_web_view_get_is_web_process_responsive(view)) {
    askUnanswered(label);
    return;
  }
  askPage(view, new Asked{this, label, std::nullopt, nullptr});
}

bool LeaveRequests::askToLoad(const std::string& label, WebKitWebView* view, WebKitPolicyDecision* decision,
                              const std::string& uri) {
  // Only the very next load may be the one let through.
  if (const auto passing = passing_.extract(label); passing && passing.mapped() == uri) return false;
  // Such a page started no load of its own.
  if (!webkit_web_view_get_is_web_process_responsive(view)) return false;
  askPage(view, new Asked{this, label, uri, WEBKIT_POLICY_DECISION(g_object_ref(decision))});
  return true;
}

void LeaveRequests::askPage(WebKitWebView* view, Asked* asked) {
  webkit_web_view_evaluate_javascript(view, kAskPage, -1, nullptr, nullptr, nullptr, &LeaveRequests::onPageAnswer,
                                      asked);
}

void LeaveRequests::onPageAnswer(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Asked> asked(static_cast<Asked*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // A page that fails to answer keeps nobody from leaving it.
  const bool held = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (error) {
    g_warning("the page did not answer the request to leave it: %s", error->message);
    g_error_free(error);
  }
  if (value) g_object_unref(value);
  asked->requests->answered(*asked, held);
}

void LeaveRequests::askUnanswered(const std::string& label) {
  GtkWindow* window = windowFor_(label);
  if (!window || !unanswered_.insert(label).second) return;
  GtkWidget* dialog = gtk_message_dialog_new(window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", kNotResponding);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", kWhatIsLost);
  gtk_window_set_title(GTK_WINDOW(dialog), kNotResponding);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "_Wait", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "_Close anyway", GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  g_signal_connect(dialog, "response", G_CALLBACK(&LeaveRequests::onUserAnswer), (new Asked{this, label}));
  gtk_widget_show(dialog);
}

void LeaveRequests::onUserAnswer(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Asked> asked(static_cast<Asked*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  asked->requests->unanswered_.erase(asked->label);
  if (response == GTK_RESPONSE_ACCEPT) asked->requests->close(asked->label);
}

void LeaveRequests::answered(const Asked& asked, bool held) {
  if (asked.decision) {
    if (held) webkit_policy_decision_ignore(asked.decision);
    else webkit_policy_decision_use(asked.decision);
    g_object_unref(asked.decision);
  }
  if (!held) {
    if (!asked.load) close(asked.label);
    return;
  }
  // A close the page holds stays held over a later load.
  auto [it, added] = held_.try_emplace(asked.label, Held{asked.load});
  if (!added && it->second.load) it->second.load = asked.load;
}

bool LeaveRequests::letThrough(const std::string& label) {
  auto it = held_.find(label);
  if (it == held_.end()) return false;
  const Held held = it->second;
  held_.erase(it);
  // After the answer has gone back to the page.
  onMainLoop([this, label, held] {
    if (held.load) load(label, *held.load);
    else close(label);
  });
  return true;
}

void LeaveRequests::close(const std::string& label) const {
  if (GtkWindow* window = windowFor_(label)) gtk_widget_destroy(GTK_WIDGET(window));
}

// The page let this load through: it is not asked about it again.
void LeaveRequests::load(const std::string& label, const std::string& uri) {
  GtkWindow* window = windowFor_(label);
  GtkWidget* view = window ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
  if (!view || !WEBKIT_IS_WEB_VIEW(view)) return;
  passing_[label] = uri;
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
}

void addWindowOperations(PluginRouter& router, LeaveRequests& requests) {
  router.add("window.leave_as_requested", [&requests](const OpCall& call, std::shared_ptr<Reply> reply) {
    if (!requests.letThrough(call.window))
      return reply->reject("The page of the window \"" + call.window + "\" holds no request to leave it");
    reply->resolve(nullptr);
  });
}

}  // namespace kalverin
