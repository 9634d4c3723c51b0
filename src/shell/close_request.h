// The window manager's request to close a window goes to its page first: a page with
// unsaved work holds it, asks the user and lets it through later. The page cannot close
// its window otherwise.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <set>
#include <string>

#include "shell/plugin_router.h"

namespace kalverin {

class CloseRequests {
 public:
  explicit CloseRequests(std::function<GtkWindow*(const std::string& label)> windowFor)
      : windowFor_(std::move(windowFor)) {}

  // Window `label`, showing `view`, was asked to close: the page decides; a page that is not
  // responding leaves it to the user (wait, or close anyway); one with no guard lets it close.
  void ask(const std::string& label, WebKitWebView* view);
  // Closes the window whose request its page held; false when it holds none.
  bool letThrough(const std::string& label);

 private:
  static void onPageAnswer(GObject* view, GAsyncResult* result, gpointer asked);
  static void onUserAnswer(GtkDialog* dialog, gint response, gpointer asked);
  void askUnanswered(const std::string& label);
  void answered(const std::string& label, bool held);
  void close(const std::string& label) const;

  std::function<GtkWindow*(const std::string&)> windowFor_;
  std::set<std::string> held_;
  std::set<std::string> unanswered_;  // windows whose question for a silent page is open
};

// Adds window.close_as_requested: the page's answer to the request it holds.
void addWindowOperations(PluginRouter& router, CloseRequests& requests);

}  // namespace kalverin
