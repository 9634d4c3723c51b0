/*
 * Puts the shell's plug-ins together and ties them to the web views. The constructor fills the
 * router with the operations; attach then gives a view its start-up scripts, navigation handlers
 * and label. Page calls go through the router, while new-window requests go to the opener
 * directly. The label recorded by attach later decides whether a view counts as showing the app's
 * page.
 */
#include "shell/plugins.h"

#include "shell/dialog_answers.h"
#include "shell/dialog_plugin.h"
#include "shell/fs_plugin.h"
#include "shell/local_file_scheme.h"
#include "shell/navigation_policy.h"
#include "shell/origins.h"
#include "shell/path_plugin.h"
#include "shell/secret_plugin.h"

namespace kalverin {

namespace {

void addScript(WebKitUserContentManager* content, const char* source) {
  // Injected at document start, the script is in place before the page's own scripts run, and in
  // the top frame only.
  WebKitUserScript* script =
      webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                             nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The manager keeps its own reference, so ours is dropped.
  webkit_user_script_unref(script);
}

}  // namespace

// The opener and the registered operations refer to scopes_ and exports_ inside this object, so
// those members must last as long as the router is used. Operation names must differ across all
// the plug-ins, because a repeated one throws here.
Plugins::Plugins(const AccessList& access, const std::string& identifier,
                 std::function<GtkWindow*(const std::string&)> windowFor, bool automation, CallWorker& files)
    : scopes_{ScopeSet(access.fileScope, g_get_home_dir()), ScopeSet(access.localFileScope, g_get_home_dir())},
      opener_(access.openUrls, scopes_.files, exports_),
      router_(GrantChecker(access.grants), &files),
      leaveRequests_(windowFor) {
  // This line moves windowFor away, so leaveRequests_ has to be built from it earlier, in the
  // initialiser list.
  addDialogOperations(router_, DialogSetup{std::move(windowFor), scopes_, scriptedDialogAnswers(automation)});
  addFsOperations(router_, scopes_.files, exports_);
  addOpenerOperations(router_, opener_);
  addPathOperations(router_);
  addSecretOperations(router_, identifier);
  addWindowOperations(router_, leaveRequests_);
}

void Plugins::registerSchemes(WebKitWebContext* context) { registerLocalFileScheme(context, scopes_.localFiles); }

void Plugins::attach(WebKitWebView* view, WebKitUserContentManager* content, const std::string& label) {
  addScript(content, kDialogStartupScript);
  addScript(content, kOpenerStartupScript);
  // The handlers capture this, so the object must outlive the navigation events of the view.
  guardNavigation(view, {
                            .newWindow = [this, label](const std::string& uri) { openNewWindow(label, uri); },
                            .loadInPlace =
                                [this, label, view](WebKitPolicyDecision* decision, const std::string& uri) {
                                  return leaveRequests_.askToLoad(label, view, decision, uri);
                                },
                        });
  // Keyed by the view's address; attaching the same view again replaces its label.
  labels_[view] = label;
}

std::optional<std::string> Plugins::appPageLabel(WebKitWebView* view) const {
  auto it = labels_.find(view);
  if (it == labels_.end()) return std::nullopt;
  const char* uri = webkit_web_view_get_uri(view);
  // A known view is not enough: it may have no address yet or show a page that is not the app's,
  // and then it has no label to act under.
  if (!uri || !isAppUri(uri)) return std::nullopt;
  return it->second;
}

// Only the app's own page may hold its window open.
void Plugins::askToClose(const std::string& label, WebKitWebView* view) {
  // A view that is null or away from the app's pages is passed on as null.
  leaveRequests_.askToClose(label, view && appPageLabel(view) ? view : nullptr);
}

void Plugins::call(const std::string& label, const std::string& op, CallArgs args,
                   const std::shared_ptr<Reply>& reply) {
  router_.call(label, op, std::move(args), reply);
}

// A page's request for a new window follows the opener's rules and opens no window.
void Plugins::openNewWindow(const std::string& label, const std::string& uri) const {
  // This path skips PluginRouter::call, so the grant that call would check is checked here under
  // the same operation name.
  if (auto allowed = router_.grants().check(label, "opener.open_url"); !allowed) {
    g_warning("%s", allowed.failure().detail.c_str());
    return;
  }
  // The page gets no reply to such a request, so a refusal or failed start is only logged.
  if (auto opened = opener_.openUrl(uri); !opened) g_warning("%s", opened.failure().detail.c_str());
}

}  // namespace kalverin
