// Keeps a web view on the app's own pages: a dropped file or a plain link does not replace
// the app, a request for a new window opens none, and a load of another of its pages in
// place of the current one may be held by the page.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace kalverin {

struct NavigationHandlers {
  // Receives the address of every new-window request.
  std::function<void(const std::string& uri)> newWindow;
  // Asked before one of the app's pages is loaded in place of another: true when it took the
  // decision over, to take it later.
  std::function<bool(WebKitPolicyDecision* decision, const std::string& uri)> loadInPlace;
};

void guardNavigation(WebKitWebView* view, NavigationHandlers handlers);

}  // namespace kalverin
