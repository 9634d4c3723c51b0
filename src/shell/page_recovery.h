// When a window's web process dies, the window would keep its last frame with no page
// behind it: the app is loaded again at its start page, which tells the user what happened.
#pragma once

#include <webkit2/webkit2.h>

namespace kalverin {

// Loads "/?webProcessEnded=crashed", or "=memory" when the process was over its memory limit.
void reloadWhenThePageDies(WebKitWebView* view);

}  // namespace kalverin
