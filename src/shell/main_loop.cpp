/*
 * Moves the task to the heap so it outlives the caller; GLib runs it once, then the destroy
 * callback frees it.
 */
#include "shell/main_loop.h"

#include <glib.h>

namespace kalverin {

void onMainLoop(std::function<void()> task) {
  auto* held = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace kalverin
