/*
 * Loads the app's start page again when a view's web process ends, with the reason in the query.
 */
#include "shell/page_recovery.h"

#include <cstdio>
#include <string>

#include "shell/origins.h"

namespace kalverin {

namespace {

std::string recoveryUri(WebKitWebProcessTerminationReason reason) {
  // Any reason but the memory limit is reported as "crashed".
  const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory" : "crashed";
  return std::string(kAppOrigin) + "/?webProcessEnded=" + why;
}

}  // namespace

void reloadWhenThePageDies(WebKitWebView* view) {
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
                     // This reason means the application ended the process itself through WebKit's
                     // API, so loading a page would undo a deliberate stop.
                     if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
                     const std::string uri = recoveryUri(reason);
                     std::fprintf(stderr, "the page's web process ended; loading %s\n", uri.c_str());
                     webkit_web_view_load_uri(view, uri.c_str());
                   }),
                   nullptr);
}

}  // namespace kalverin
