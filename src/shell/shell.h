// Our window shell on WebKitGTK: the windows of the context, the packed-file
// scheme, the command channel (user messages from the page's bridge, a module of
// the web process) and the start-up hook.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

#include "lib/dispatcher.h"
#include "shell/context.h"
#include "shell/origins.h"
#include "shell/plugins.h"
#include "shell/single_instance.h"

namespace kalverin {

class Shell {
 public:
  using StartupHook = std::function<void(Shell&)>;

  // `windowClass` names the program's windows to the desktop (WM_CLASS, the Wayland app id),
  // which matches them to its desktop entry.
  Shell(int argc, char** argv, const char* windowClass);
  // True when the WebDriver started us (the one flag, "--automation").
  static bool automationRequested(int argc, char** argv);
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  void setStartupHook(StartupHook hook) { startupHook_ = std::move(hook); }
  void setDispatcher(std::unique_ptr<Dispatcher> dispatcher) { dispatcher_ = std::move(dispatcher); }
  // The one worker for file work: the dispatcher's file commands and the plug-ins' file operations.
  CallWorker& fileJobs() { return fileJobs_; }

  // Creates the windows, calls the start-up hook and runs the GUI loop; returns its exit code.
  // A start while the program already runs brings that program's window forward and ends.
  int run(ShellContext context);

  GtkWindow* window(const std::string& label) const;

  // The dialog answers file of an end-to-end run, honoured only under the WebDriver.
  std::optional<std::string> scriptedDialogAnswers() const;

  // The page works in the data folder under `root` (from the data-folder commands).
  void useDataFolder(const std::filesystem::path& root);

  // The sending end of message channel `id` of the page in window `label`.
  std::shared_ptr<ProgressChannel> pageChannel(const std::string& label, std::uint64_t id);

  // Application state, one value per type; a second value of a type is a programming error.
  template <class T>
  void manage(std::shared_ptr<T> value) {
    if (!state_.emplace(std::type_index(typeid(T)), std::move(value)).second) {
      g_error("state of type %s is already managed", typeid(T).name());
    }
  }
  template <class T>
  std::shared_ptr<T> state() const {
    auto it = state_.find(std::type_index(typeid(T)));
    return it == state_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

  static constexpr const char* kScheme = kAppScheme;
  static constexpr const char* kOrigin = kAppOrigin;

 private:
  void buildWebContext();
  void createWindow(const WindowConfig& config);
  void serveAppRequest(WebKitURISchemeRequest* request);
  // A call of the page's bridge; false for messages of another name.
  bool onPageMessage(WebKitWebView* view, WebKitUserMessage* message);

  bool automation_ = false;
  ShellContext context_;
  StartupHook startupHook_;
  std::unique_ptr<Dispatcher> dispatcher_;
  std::unique_ptr<Plugins> plugins_;
  // After the two that post to it, so it finishes their queued jobs while they are still there.
  CallWorker fileJobs_;
  std::unique_ptr<SingleInstance> instance_;
  WebKitWebContext* webContext_ = nullptr;
  WebKitWebView* automationView_ = nullptr;
  std::map<std::string, GtkWindow*> windows_;
  std::map<std::string, WebKitWebView*> views_;
  std::map<std::type_index, std::shared_ptr<void>> state_;
  int openWindows_ = 0;
};

}  // namespace kalverin
