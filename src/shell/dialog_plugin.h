// The dialogs plug-in: native open, save, confirm and message dialogs. Picked
// files and folders join the file scopes until the program ends.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/plugin_router.h"
#include "shell/scope.h"

namespace kalverin {

struct DialogSetup {
  std::function<GtkWindow*(const std::string& label)> parentFor;
  FileScopes& scopes;
  // End-to-end tests only: a JSON file whose answers ({"open": ..., "save": ...,
  // "confirm": ...}) stand in for the dialogs, which are then not shown.
  std::optional<std::string> scriptedAnswers;
};

// Adds dialog.open, dialog.save, dialog.confirm and dialog.message.
void addDialogOperations(PluginRouter& router, DialogSetup setup);

// Installed into every page: `alert` and `confirm` as native dialogs (`confirm` answers a promise).
extern const char* const kDialogStartupScript;

}  // namespace kalverin
