/*
 * Puts together the configuration the shell starts from: the identity, the window "main", the
 * packed front-end files and the access lists. generateContext fills one context step by step and
 * returns it only when the packed files could be loaded. The access part comes from
 * applicationAccess, which joins the window's operation grant with the file scopes and the address
 * patterns.
 */
#include "lib/context.h"

#include "lib/identity.h"

namespace kalverin {

namespace {

// What the window "main" may call besides the application's own commands.
WindowGrant mainWindowGrant() {
  // Each entry pairs a group with the operations granted in it, so the same word can stand in
  // several groups with separate effect: "open" is listed under both "dialog" and "fs", and
  // removing one leaves the other. The pattern "main" has to agree with the label given to the
  // window in generateContext.
  return WindowGrant{
      .windowPattern = "main",
      .operations = {
          {"app", {"name", "version", "identifier", "shell_version", "bundle_type", "register_listener",
                   "remove_listener"}},
          {"event", {"emit", "emit_to", "listen", "unlisten"}},
          {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                    "resolve_directory"}},
          {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
          {"resources", {"close"}},
          {"menu", {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
                    "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled",
                    "set_enabled", "set_accelerator", "set_as_windows_menu_for_nsapp",
                    "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"}},
          {"tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
                    "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"}},
          {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
          {"window", {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
                      "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
                      "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible",
                      "is_enabled", "title", "current_monitor", "primary_monitor", "monitor_from_point",
                      "available_monitors", "cursor_position", "theme", "is_always_on_top",
                      "internal_toggle_maximize", "leave_as_requested"}},
          {"dialog", {"ask", "confirm", "message", "open", "save"}},
          {"fs", {"copy_file", "create", "exists", "fstat", "ftruncate", "lstat", "mkdir", "open", "read",
                  "read_dir", "read_file", "read_text_file", "read_text_file_lines", "read_text_file_lines_next",
                  "remove", "rename", "seek", "stat", "truncate", "unwatch", "watch", "write", "write_file",
                  "write_text_file", "scope-app-index", "scope-app-recursive"}},
          {"opener", {"open_url", "reveal_item_in_dir", "open_path"}},
          // The online library's password lives in the desktop's secret store.
          {"secret", {"get", "set", "delete"}},
      }};
}

}  // namespace

AccessList applicationAccess() {
  // The file scope names the home folder itself and what lies below it, while the local file scope
  // has only the second pattern. The address patterns cover four schemes; a "file:" address
  // matches none of them.
  return AccessList{
      .grants = {mainWindowGrant()},
      .fileScope = {"$HOME", "$HOME/**"},
      .localFileScope = {"$HOME/**"},
      .openUrls = {"mailto:*", "tel:*", "http://*", "https://*"},
  };
}

Result<ShellContext> generateContext() {
  ShellContext context;
  // Fields named in these initializers must stay in the order their struct declares them, or the
  // code does not compile; a field left out takes its default.
  context.identity = Identity{
      .productName = identity::kProductName,
      .version = identity::kVersion,
      .identifier = identity::kIdentifier,
      .executable = identity::kExecutable,
      .authors = identity::kAuthors,
      .description = identity::kDescription,
  };
  // The window takes no drags over of its own: the web view hands them to the page.
  context.windows.push_back(WindowConfig{
      .label = "main",
      .url = "/",
      .title = identity::kProductName,
      .width = 1200,
      .height = 800,
      .minWidth = 480,
      .minHeight = 360,
  });
  // The one step here whose failure is checked. It is passed on unchanged, and the partly filled
  // context is dropped with it.
  Result<PackedFiles> packedFiles = PackedFiles::fromResources();
  if (!packedFiles) return packedFiles.failure();
  context.packedFiles = std::move(*packedFiles);
  // Taken from the public function, so a caller asking for the access list alone gets the same
  // grants as the running shell.
  context.access = applicationAccess();
  return context;
}

}  // namespace kalverin
