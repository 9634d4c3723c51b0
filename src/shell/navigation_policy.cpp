/*
 * Decides where a view may go, using WebKit's policy signal. New windows are always cancelled and
 * their address is passed to a handler, disallowed targets are cancelled silently, and a load from
 * one app page to another is offered to the second handler. Returning TRUE tells WebKit the
 * decision is dealt with; FALSE leaves it to the default.
 */
#include "shell/navigation_policy.h"

#include "shell/origins.h"

namespace kalverin {

namespace {

gboolean decide(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  // Must come first: a response decision is not a navigation decision, so the cast below would not
  // fit it.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  const auto& handlers = *static_cast<NavigationHandlers*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = uri ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    handlers.newWindow(target);
    return TRUE;
  }
  if (!mayNavigateTo(target)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  const char* current = webkit_web_view_get_uri(view);
  const bool inPlace = isAppUri(target) && current && isAppUri(current);
  return inPlace && handlers.loadInPlace(decision, target);
}

}  // namespace

void guardNavigation(WebKitWebView* view, NavigationHandlers handlers) {
  g_signal_connect_data(view, "decide-policy", G_CALLBACK(decide), new NavigationHandlers(std::move(handlers)),
                        [](gpointer data, GClosure*) { delete static_cast<NavigationHandlers*>(data); },
                        GConnectFlags(0));
}

}  // namespace kalverin
