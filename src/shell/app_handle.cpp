/*
 * Lets a worker thread wait for a folder chooser that has to run on the GUI thread. Unless a
 * scripted answer is present, pickFolder posts the opening of the dialog to the main loop and
 * blocks on a future, which the response handler fulfils. The promise is shared, but ends up owned
 * by the dialog's signal connection, so a dialog that vanishes unanswered wakes the waiting thread
 * as well.
 */
#include "shell/app_handle.h"

#include <future>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "shell/dialog_answers.h"
#include "shell/main_loop.h"
#include "shell/program_folder.h"

namespace kalverin {

namespace {

using FolderPromise = std::promise<std::optional<std::string>>;

// A response other than accept, closing the dialog included, leaves the folder empty, which tells
// the caller that none was chosen.
void onChooserResponse(GtkDialog* dialog, gint response, gpointer data) {
  auto& result = *static_cast<std::shared_ptr<FolderPromise>*>(data);
  std::optional<std::string> folder;
  if (response == GTK_RESPONSE_ACCEPT) {
    g_autofree char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (path) {
      g_autofree char* display = g_filename_display_name(path);
      folder = display;
    }
  }
  // The value is set before the dialog is destroyed, because the handler's connection, which goes
  // with the dialog, owns this promise.
  result->set_value(std::move(folder));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// GUI thread: opens the chooser; one destroyed without a response breaks the promise.
void openChooser(GtkWindow* parent, std::shared_ptr<FolderPromise> result) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), FALSE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // The connection owns a heap copy of the shared pointer and deletes it when the handler is
  // disconnected.
  g_signal_connect_data(dialog, "response", G_CALLBACK(onChooserResponse),
                        new std::shared_ptr<FolderPromise>(std::move(result)),
                        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<FolderPromise>*>(data); },
                        GConnectFlags(0));
  gtk_widget_show(dialog);
}

}  // namespace

ShellAppHandle::ShellAppHandle(std::function<GtkWindow*()> parent, std::optional<std::string> scriptedAnswers,
                               DataFolderUse dataFolderUse)
    : parent_(std::move(parent)),
      dataFolderUse_(std::move(dataFolderUse)),
      scriptedAnswers_(std::move(scriptedAnswers)),
      resourceDir_(folderFromProgram(KALVERIN_RESOURCES_FROM_PROGRAM)) {}

std::filesystem::path ShellAppHandle::resourceDir() const { return resourceDir_; }

Result<std::optional<std::string>> ShellAppHandle::pickFolder() {
  const Result<std::optional<Json>> scripted = scriptedAnswer(scriptedAnswers_, "folder");
  if (!scripted) return scripted.failure();
  // The outer optional says whether a script is in use. A scripted answer that is not a string,
  // such as null, plays a cancelled chooser.
  if (const auto& answer = *scripted) {
    if (answer->is_string()) return std::optional<std::string>(answer->get<std::string>());
    return std::optional<std::string>();
  }
  auto result = std::make_shared<FolderPromise>();
  auto answer = result->get_future();
  // The promise is moved, not copied: an owner left in this function would keep it alive while
  // get() blocks, and a chooser destroyed without a response would then never end the wait.
  onMainLoop([parent = parent_, result = std::move(result)]() mutable { openChooser(parent(), std::move(result)); });
  try {
    return answer.get();
  } catch (const std::future_error& error) {
    // The chooser went away without a response (destroyed from outside): no folder chosen.
    if (error.code() == std::future_errc::broken_promise) return std::optional<std::string>();
    return Failure{std::string("the folder chooser could not be awaited: ") + error.what(), std::nullopt};
  }
}

}  // namespace kalverin
