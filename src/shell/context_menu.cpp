/*
 * Edits the menu WebKit proposes in place, just before it is shown, and suppresses it by returning
 * TRUE from the signal handler.
 */
#include "shell/context_menu.h"

namespace kalverin {

namespace {

bool isTextEditing(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL: return true;
    // Separators and custom items land here too, so they are removed with the rest.
    default: return false;
  }
}

// True when no menu is to be shown.
gboolean trim(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
  if (!webkit_hit_test_result_context_is_editable(hit)) return TRUE;
  for (GList* item = webkit_context_menu_get_items(menu); item;) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    // Step on before removing, since removal frees the list node of the current item.
    item = item->next;
    if (!isTextEditing(webkit_context_menu_item_get_stock_action(entry))) webkit_context_menu_remove(menu, entry);
  }
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace

void keepOnlyTextEditingMenu(WebKitWebView* view) { g_signal_connect(view, "context-menu", G_CALLBACK(trim), nullptr); }

}  // namespace kalverin
