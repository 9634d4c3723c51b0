#include "lib/startup_hook.h"

#include <cstdio>
#include <cstdlib>

namespace kalverin {

void startupHook(Shell& shell) {
  GtkWindow* window = shell.window("main");
  if (!window) return;
  GError* error = nullptr;
  GdkPixbuf* icon = gdk_pixbuf_new_from_resource("/com/tavel/kalve/icons/icon-512.png", &error);
  if (!icon) {
    std::fprintf(stderr, "failed to load window icon: %s\n", error ? error->message : "unknown error");
    std::abort();
  }
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);
}

}  // namespace kalverin
