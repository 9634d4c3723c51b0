// The application handle that commands get from the shell: the resource folder and
// the native folder chooser.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "commands/command.h"

namespace kalverin {

class ShellAppHandle : public AppHandle {
 public:
  // `parent` gives the window the chooser belongs to (may give null); `scriptedAnswers`
  // (end-to-end tests only) answers the chooser from a file instead of showing it.
  ShellAppHandle(std::function<GtkWindow*()> parent, std::optional<std::string> scriptedAnswers);

  std::filesystem::path resourceDir() const override;
  // Runs the chooser on the GUI thread and waits for it; never call it from the GUI thread.
  std::optional<std::string> pickFolder() override;

 private:
  std::function<GtkWindow*()> parent_;
  std::optional<std::string> scriptedAnswers_;
  std::filesystem::path resourceDir_;
};

}  // namespace kalverin
