// The web view's own context menu offers no navigation: in an editable field it keeps the
// text items (cut, copy, paste, select all), and elsewhere it is not shown. Menus the page
// draws itself, on a context-menu event it cancels, are not touched.
#pragma once

#include <webkit2/webkit2.h>

namespace kalverin {

void keepOnlyTextEditingMenu(WebKitWebView* view);

}  // namespace kalverin
