// Keeps a web view on the app's own pages: a dropped file or a plain link does
// not replace the app, and a request for a new window opens none.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace kalverin {

// `onNewWindow` receives the address of every new-window request.
void guardNavigation(WebKitWebView* view, std::function<void(const std::string& uri)> onNewWindow);

}  // namespace kalverin
