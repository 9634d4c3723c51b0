/*
 * Decides whether a window closes by running a script in its page and acting on the result. A
 * window whose page holds the request is remembered by label until the page releases it through
 * letThrough(); a hung page is replaced by a question to the user. Both questions are answered
 * asynchronously through a raw pointer to the CloseRequests object, which must therefore outlive
 * them. Windows are looked up by label at the moment of use, so one that is already gone is
 * skipped.
 */
#include "shell/close_request.h"

#include <memory>

#include "shell/main_loop.h"

namespace kalverin {

namespace {

// The page's guard answers true when it holds the request to ask the user first.
constexpr const char* kAskPage =
    "(() => { const held = window.__kalverinCloseRequested; return typeof held === 'function' && held() === true; })()";

// Asked when the page does not answer: it may hold work it has not saved.
constexpr const char* kNotResponding = "The window's page is not responding";
constexpr const char* kWhatIsLost = "Changes it has not saved are lost if the window closes now.";

// Context for one pending question, allocated by the asker and freed by the callback that receives
// it. It carries the label, not a window pointer, because the window may disappear before the
// answer comes.
struct Asked {
  CloseRequests* requests;
  std::string label;
};

}  // namespace

void CloseRequests::ask(const std::string& label, WebKitWebView* view) {
  if (!view) {
    close(label);
    return;
  }
  // A script sent to a hung web process gets no answer while it hangs, so this is checked before
  // sending one.
  if (!webkit_web_view_get_is_web_process_responsive(view)) {
    askUnanswered(label);
    return;
  }
  webkit_web_view_evaluate_javascript(view, kAskPage, -1, nullptr, nullptr, nullptr, &CloseRequests::onPageAnswer,
                                      new Asked{this, label});
}

void CloseRequests::onPageAnswer(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Asked> asked(static_cast<Asked*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // A page that fails to answer keeps nobody from closing its window.
  const bool held = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  // With an error there is no value, so held is false and the window closes after the warning.
  if (error) {
    g_warning("the page did not answer the close request: %s", error->message);
    g_error_free(error);
  }
  if (value) g_object_unref(value);
  asked->requests->answered(asked->label, held);
}

void CloseRequests::askUnanswered(const std::string& label) {
  GtkWindow* window = windowFor_(label);
  // The insertion fails while a question for this window is open, so repeated close requests do
  // not stack dialogs. The window is checked first, so a missing one leaves no label behind.
  if (!window || !unanswered_.insert(label).second) return;
  GtkWidget* dialog = gtk_message_dialog_new(window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", kNotResponding);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", kWhatIsLost);
  gtk_window_set_title(GTK_WINDOW(dialog), kNotResponding);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "_Wait", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "_Close anyway", GTK_RESPONSE_ACCEPT);
  // Enter keeps the window open; losing work takes a deliberate choice.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  g_signal_connect(dialog, "response", G_CALLBACK(&CloseRequests::onUserAnswer), (new Asked{this, label}));
  gtk_widget_show(dialog);
}

void CloseRequests::onUserAnswer(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Asked> asked(static_cast<Asked*>(data));
  // The dialog belongs to the window, so it goes first, before close() may destroy that window.
  // Any response but "Close anyway" leaves the window open.
  gtk_widget_destroy(GTK_WIDGET(dialog));
  asked->requests->unanswered_.erase(asked->label);
  if (response == GTK_RESPONSE_ACCEPT) asked->requests->close(asked->label);
}

void CloseRequests::answered(const std::string& label, bool held) {
  if (held) {
    // Being a set, it keeps one entry however often the page holds the same window, and one
    // release clears it.
    held_.insert(label);
  } else {
    close(label);
  }
}

bool CloseRequests::letThrough(const std::string& label) {
  // Erasing nothing means the page held no request, so it cannot close its window unasked. Erasing
  // also uses the request up: a second call returns false.
  if (held_.erase(label) == 0) return false;
  // After the answer has gone back to the page.
  onMainLoop([this, label] { close(label); });
  return true;
}

void CloseRequests::close(const std::string& label) const {
  // Destroying the window emits no delete event, so the page is not asked again.
  if (GtkWindow* window = windowFor_(label)) gtk_widget_destroy(GTK_WIDGET(window));
}

void addWindowOperations(PluginRouter& router, CloseRequests& requests) {
  // The handler keeps a reference, so the CloseRequests object must outlive the router's use of
  // it.
  router.add("window.close_as_requested", [&requests](const OpCall& call, std::shared_ptr<Reply> reply) {
    if (!requests.letThrough(call.window)) return reply->reject("The window \"" + call.window + "\" was not asked to close");
    reply->resolve(nullptr);
  });
}

}  // namespace kalverin
