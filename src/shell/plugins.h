// The shell's plug-ins with their grants and scopes: dialogs, file access, opener,
// paths, secrets and the requests to leave the page (the window's close, a load of
// another page), the local-file scheme and the start-up scripts.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/exports_folder.h"
#include "shell/grant.h"
#include "shell/leave_request.h"
#include "shell/opener_plugin.h"
#include "shell/plugin_router.h"
#include "shell/scope.h"

namespace kalverin {

class Plugins {
 public:
  // The file operations run on `files`, beside the command table's file commands.
  Plugins(const AccessList& access, const std::string& identifier,
          std::function<GtkWindow*(const std::string& label)> windowFor, bool automation, CallWorker& files);
  Plugins(const Plugins&) = delete;
  Plugins& operator=(const Plugins&) = delete;

  void registerSchemes(WebKitWebContext* context);
  // Puts the start-up scripts into the view's pages and keeps it on the app's origin; a load of
  // another page in place of one of the app's goes to that page first.
  void attach(WebKitWebView* view, WebKitUserContentManager* content, const std::string& label);
  // The window label of a view, when the page it shows is one of the app's own.
  std::optional<std::string> appPageLabel(WebKitWebView* view) const;
  // The window manager asked window `label` to close: its page may hold the request.
  void askToClose(const std::string& label, WebKitWebView* view);
  // Runs the operation `op` for the window `label`.
  void call(const std::string& label, const std::string& op, CallArgs args, const std::shared_ptr<Reply>& reply);
  // The page works in the data folder under `root`: the opener opens its exports.
  void useDataFolder(const std::filesystem::path& root) { exports_.useDataFolder(root); }

 private:
  void openNewWindow(const std::string& label, const std::string& uri) const;

  FileScopes scopes_;
  ExportsFolder exports_;
  Opener opener_;
  PluginRouter router_;
  LeaveRequests leaveRequests_;
  std::map<WebKitWebView*, std::string> labels_;
};

}  // namespace kalverin
