#include "lib/startup_hook.h"

#include <cstdio>
#include <cstdlib>

namespace kalverin {

namespace {

// The desktop picks the size it draws; GTK 3 on X11 drops a picture larger than these.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

}  // namespace

void startupHook(Shell& shell) {
  GtkWindow* window = shell.window("main");
  if (!window) return;
  GError* error = nullptr;
  GdkPixbuf* icon = gdk_pixbuf_new_from_resource("/com/tavel/kalve/icons/icon-512.png", &error);
  if (!icon) {
    std::fprintf(stderr, "failed to load window icon: %s\n", error ? error->message : "unknown error");
    std::abort();
  }
  GList* icons = nullptr;
  for (const int size : kIconSizes) {
    if (GdkPixbuf* scaled = gdk_pixbuf_scale_simple(icon, size, size, GDK_INTERP_HYPER))
      icons = g_list_append(icons, scaled);
  }
  g_object_unref(icon);
  gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace kalverin
