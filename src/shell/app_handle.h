// The application handle that commands get from the shell: the resource folder, the
// native folder chooser and the data folder in use.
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
  using DataFolderUse = std::function<void(const std::filesystem::path&)>;

  // `parent` gives the window the chooser belongs to (may give null); `scriptedAnswers`
  // (end-to-end tests only) answers the chooser from a file instead of showing it;
  // `dataFolderUse` hears the data folder the page works in.
  ShellAppHandle(std::function<GtkWindow*()> parent, std::optional<std::string> scriptedAnswers,
                 DataFolderUse dataFolderUse);

  std::filesystem::path resourceDir() const override;
  // Runs the chooser on the GUI thread and waits for it; never call it from the GUI thread.
  Result<std::optional<std::string>> pickFolder() override;
  void useDataFolder(const std::filesystem::path& root) override { dataFolderUse_(root); }

 private:
  std::function<GtkWindow*()> parent_;
  DataFolderUse dataFolderUse_;
  std::optional<std::string> scriptedAnswers_;
  std::filesystem::path resourceDir_;
};

}  // namespace kalverin
