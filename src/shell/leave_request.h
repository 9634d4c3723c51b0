// A request that ends a window's page goes to the page first: the window manager's request
// to close the window, or a load of another of the app's pages in its place (a reload
// included). A page with unsaved work holds it, asks the user and lets it through later. The
// page cannot close its window otherwise.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "shell/plugin_router.h"

namespace kalverin {

class LeaveRequests {
 public:
  explicit LeaveRequests(std::function<GtkWindow*(const std::string& label)> windowFor)
      : windowFor_(std::move(windowFor)) {}

  // Window `label`, showing `view`, was asked to close: the page decides; a page that is not
  // responding leaves it to the user (wait, or close anyway); one with no guard lets it close.
  void askToClose(const std::string& label, WebKitWebView* view);
  // `decision` would load `uri` in place of the page of window `label`: the page decides, and
  // the decision is taken once it has. False when the load goes ahead without asking: one this
  // shell lets through, or a page that cannot answer.
  bool askToLoad(const std::string& label, WebKitWebView* view, WebKitPolicyDecision* decision, const std::string& uri);
  // Goes ahead with what the page of window `label` held: closes the window, or loads the
  // other page; false when it holds nothing.
  bool letThrough(const std::string& label);

 private:
  // What a page holds: the window's close (no address), or the load of another page.
  struct Held {
    std::optional<std::string> load;
  };
  struct Asked;

  void askPage(WebKitWebView* view, Asked* asked);
  static void onPageAnswer(GObject* view, GAsyncResult* result, gpointer asked);
  static void onUserAnswer(GtkDialog* dialog, gint response, gpointer asked);
  void askUnanswered(const std::string& label);
  void answered(const Asked& asked, bool held);
  void close(const std::string& label) const;
  void load(const std::string& label, const std::string& uri);

  std::function<GtkWindow*(const std::string&)> windowFor_;
  std::map<std::string, Held> held_;
  std::map<std::string, std::string> passing_;  // the load each window lets through unasked
  std::set<std::string> unanswered_;            // windows whose question for a silent page is open
};

// Adds window.leave_as_requested: the page's answer to the request it holds.
void addWindowOperations(PluginRouter& router, LeaveRequests& requests);

}  // namespace kalverin
