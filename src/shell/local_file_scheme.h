// The local-file scheme: "kalverin-file://localhost/<percent-encoded path>" serves
// files inside its scope to the app's own pages, with CORS for the app origin.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/scope.h"

namespace kalverin {

// `scope` must outlive the web context.
void registerLocalFileScheme(WebKitWebContext* context, const ScopeSet& scope);

}  // namespace kalverin
