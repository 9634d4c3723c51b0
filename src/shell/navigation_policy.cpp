#include "shell/navigation_policy.h"

#include "shell/origins.h"

namespace kalverin {

namespace {

using NewWindowHandler = std::function<void(const std::string&)>;

gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = uri ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    (*static_cast<NewWindowHandler*>(data))(target);
    return TRUE;
  }
  if (mayNavigateTo(target)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void guardNavigation(WebKitWebView* view, std::function<void(const std::string&)> onNewWindow) {
  g_signal_connect_data(view, "decide-policy", G_CALLBACK(decide), new NewWindowHandler(std::move(onNewWindow)),
                        [](gpointer data, GClosure*) { delete static_cast<NewWindowHandler*>(data); },
                        GConnectFlags(0));
}

}  // namespace kalverin
