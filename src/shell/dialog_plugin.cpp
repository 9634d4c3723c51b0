/*
 * Serves the page's file choosers and message boxes through GTK. File operations take a scripted
 * answer or show a native chooser, and both routes end in settlePick, which adds the picked paths
 * to the file scopes before the page learns of them. Message boxes share showMessage. Showing a
 * dialog does not block: a heap record carries the reply to the response handler, which frees it.
 * A dialog's arguments are read in full before it is created, so a rejected call leaves no widget
 * to clean up.
 */
#include "shell/dialog_plugin.h"

#include <memory>

#include "shell/dialog_answers.h"
#include "shell/plugin_args.h"
#include "commands/utf8.h"

namespace kalverin {

namespace {

// Selects the chooser's action, and whether a picked path is allowed as a folder or as a single
// file.
enum class Pick { Open, OpenFolder, Save };

// Answers a file dialog: picked paths join the scopes (a folder with everything below it).
void settlePick(FileScopes& scopes, Pick pick, const Json& answer, Reply& reply) {
  // A single answer is treated as a list of one. Null stands for a cancelled dialog: it allows
  // nothing and is passed on to the page as null.
  for (const Json& path : answer.is_array() ? answer : Json::array({answer})) {
    if (path.is_null()) continue;
    // Linux file names can hold any bytes, while JSON text must be UTF-8, so such a name could not
    // reach the page intact.
    if (!path.is_string() || !isValidUtf8(path.get<std::string>())) {
      reply.reject("The picked path cannot be used: it is not valid UTF-8");
      return;
    }
    scopes.allowPick(path.get<std::string>(), pick == Pick::OpenFolder);
  }
  reply.resolve(answer);
}

// Extensions match in any letter case: "mvr" becomes "*.[mM][vV][rR]".
std::string extensionPattern(const std::string& extension) {
  // Without this case "*" would become "*.*", which misses names that have no dot.
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (const char c : extension) {
    const char lower = static_cast<char>(g_ascii_tolower(c));
    const char upper = static_cast<char>(g_ascii_toupper(c));
    // Characters without letter case stay as they are: "mp3" becomes "*.[mM][pP]3".
    pattern += lower == upper ? std::string(1, c) : std::string{'[', lower, upper, ']'};
  }
  return pattern;
}

// Extensions are given without the leading dot, which extensionPattern adds.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

Result<std::vector<FileFilter>> readFilters(const OpArgs& args) {
  const Json& filters = args.raw("filters");
  std::vector<FileFilter> read;
  // Null filters are valid and give an empty list, so the chooser restricts nothing.
  if (filters.is_null()) return read;
  if (!filters.is_array()) return args.fail("filters", "expected a list of filters");
  for (const Json& filter : filters) {
    if (!filter.is_object()) return args.fail("filters", "expected a list of filters");
    const OpArgs fields(filter, "filters");
    Result<std::string> name = fields.text("name");
    if (!name) return name.failure();
    Result<std::vector<std::string>> extensions = fields.textList("extensions");
    if (!extensions) return extensions.failure();
    read.push_back({std::move(*name), std::move(*extensions)});
  }
  return read;
}

void addFilters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& filter : filters) {
    // A new filter has a floating reference, which the chooser takes over when it is added, so
    // nothing is released here.
    GtkFileFilter* gtkFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtkFilter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtkFilter, extensionPattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtkFilter);
  }
}

void applyDefaultPath(GtkFileChooser* chooser, Pick pick, const std::string& path) {
  // A file to be saved need not exist yet, so its folder and name are set separately:
  // "/home/docs/a.mvr" opens "/home/docs" and suggests "a.mvr". For a bare "a.mvr" the dirname
  // would be ".", so the chooser's own folder is left alone.
  if (pick == Pick::Save) {
    g_autofree char* folder = g_path_get_dirname(path.c_str());
    g_autofree char* name = g_path_get_basename(path.c_str());
    if (path.find('/') != std::string::npos) gtk_file_chooser_set_current_folder(chooser, folder);
    gtk_file_chooser_set_current_name(chooser, name);
  } else if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
  } else {
    // A path that is not an existing folder is taken as a file, to be preselected in the folder
    // that contains it.
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

// Carries one open chooser's state to its response handler. The scopes are held by reference, so
// they must outlive the chooser.
struct PendingPick {
  FileScopes& scopes;
  Pick pick;
  bool multiple;
  std::shared_ptr<Reply> reply;
};

void onChooserResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingPick> pending(static_cast<PendingPick*>(data));
  // Stays null unless the user accepts, whatever the chooser was for.
  Json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    Json paths = Json::array();
    for (GSList* item = files; item; item = item->next) paths.push_back(static_cast<const char*>(item->data));
    // The caller owns both the list and its strings; the JSON array already has copies.
    g_slist_free_full(files, g_free);
    // The shape follows the request, not the number picked: with multiple set, one file still
    // arrives as a list of one, otherwise as a plain string.
    if (pending->multiple) {
      answer = std::move(paths);
    } else if (!paths.empty()) {
      answer = paths.front();
    }
  }
  // A native chooser is no widget owned by a parent; this drops the reference received when it was
  // created.
  g_object_unref(dialog);
  settlePick(pending->scopes, pending->pick, answer, *pending->reply);
}

// The chooser's arguments, read before it is made.
struct ChooserArgs {
  bool multiple;
  std::optional<std::string> title;
  std::optional<std::string> defaultPath;
  std::vector<FileFilter> filters;
};

Result<ChooserArgs> readChooserArgs(const OpArgs& args, Pick pick) {
  const Result<bool> multiple = args.flag("multiple", false);
  // Saving picks one path, so a malformed "multiple" is ignored there. The return below relies on
  // this: it tests for Save first and so does not read a failed result.
  if (pick != Pick::Save && !multiple) return multiple.failure();
  Result<std::optional<std::string>> title = args.optionalText("title");
  if (!title) return title.failure();
  Result<std::optional<std::string>> defaultPath = args.optionalPath("defaultPath");
  if (!defaultPath) return defaultPath.failure();
  Result<std::vector<FileFilter>> filters = readFilters(args);
  if (!filters) return filters.failure();
  return ChooserArgs{pick != Pick::Save && *multiple, std::move(*title), std::move(*defaultPath), std::move(*filters)};
}

void showChooser(const DialogSetup& setup, const OpCall& call, Pick pick, std::shared_ptr<Reply> reply) {
  const Result<ChooserArgs> read = readChooserArgs(OpArgs(call.args, pick == Pick::Save ? "dialog.save" : "dialog.open"), pick);
  if (!read) return reply->reject(read.failure().detail);
  const auto& [multiple, title, defaultPath, filters] = *read;
  const GtkFileChooserAction action = pick == Pick::Save         ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : pick == Pick::OpenFolder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                 : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title ? title->c_str() : nullptr, setup.parentFor(call.window), action, nullptr,
                                  nullptr);
  auto* files = GTK_FILE_CHOOSER(chooser);
  addFilters(files, filters);
  gtk_file_chooser_set_select_multiple(files, multiple);
  // When saving, GTK itself asks before an existing file is chosen, so the page gets a path the
  // user has already confirmed.
  gtk_file_chooser_set_do_overwrite_confirmation(files, pick == Pick::Save);
  if (defaultPath) applyDefaultPath(files, pick, *defaultPath);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // Ownership passes to the response handler, so the record must not be used or freed here after
  // connecting.
  auto* pending = new PendingPick{setup.scopes, pick, multiple, std::move(reply)};
  g_signal_connect(chooser, "response", G_CALLBACK(onChooserResponse), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void pickFiles(const DialogSetup& setup, const OpCall& call, bool save, std::shared_ptr<Reply> reply) {
  const OpArgs args(call.args, save ? "dialog.save" : "dialog.open");
  const Result<bool> directory = args.flag("directory", false);
  // As with "multiple", a malformed "directory" matters only when opening, and the line below
  // reads it only then.
  if (!save && !directory) return reply->reject(directory.failure().detail);
  const Pick pick = save ? Pick::Save : *directory ? Pick::OpenFolder : Pick::Open;
  const Result<std::optional<Json>> scripted = scriptedAnswer(setup.scriptedAnswers, save ? "save" : "open");
  if (!scripted) return reply->reject(scripted.failure().detail);
  // A scripted pick takes the same route as a real one, so it extends the file scopes too. A
  // scripted null plays a cancelled chooser.
  if (*scripted) return settlePick(setup.scopes, pick, **scripted, *reply);
  showChooser(setup, call, pick, std::move(reply));
}

// A missing kind takes the operation's own default, while an unknown word is an error instead of
// falling back silently.
Result<GtkMessageType> messageType(const OpArgs& args, GtkMessageType fallback) {
  const Result<std::optional<std::string>> kind = args.optionalText("kind");
  if (!kind) return kind.failure();
  if (!*kind) return fallback;
  if (**kind == "info") return GTK_MESSAGE_INFO;
  if (**kind == "warning") return GTK_MESSAGE_WARNING;
  if (**kind == "error") return GTK_MESSAGE_ERROR;
  return args.fail("kind", "expected \"info\", \"warning\" or \"error\"");
}

// The message box's arguments, read before it is made.
struct MessageArgs {
  std::string text;
  GtkMessageType type;
  std::string okLabel;
  std::string cancelLabel;
  std::optional<std::string> title;
};

// The labels given here are defaults that the page can override. An empty "cancelLabel" removes
// the second button from a confirm box, and a non-empty one adds it to a plain message.
Result<MessageArgs> readMessageArgs(const OpArgs& args, GtkMessageType fallback, const std::string& cancelLabel) {
  Result<std::string> text = args.text("message");
  if (!text) return text.failure();
  const Result<GtkMessageType> type = messageType(args, fallback);
  if (!type) return type.failure();
  Result<std::optional<std::string>> okLabel = args.optionalText("okLabel");
  if (!okLabel) return okLabel.failure();
  Result<std::optional<std::string>> cancel = args.optionalText("cancelLabel");
  if (!cancel) return cancel.failure();
  Result<std::optional<std::string>> title = args.optionalText("title");
  if (!title) return title.failure();
  return MessageArgs{std::move(*text), *type, okLabel->value_or("OK"), cancel->value_or(cancelLabel), std::move(*title)};
}

// A modal message box; `cancelLabel` empty gives a single button. Answers true for the main button.
void showMessage(const DialogSetup& setup, const OpCall& call, const char* op, GtkMessageType fallback,
                 const std::string& cancelLabel, std::shared_ptr<Reply> reply, bool answerChoice) {
  const Result<MessageArgs> read = readMessageArgs(OpArgs(call.args, op), fallback, cancelLabel);
  if (!read) return reply->reject(read.failure().detail);
  const auto& [text, type, okLabel, cancel, title] = *read;
  GtkWindow* parent = setup.parentFor(call.window);
  // The text goes in as an argument of "%s", not as the format, so a message like "100% done" is
  // shown as written.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             type, GTK_BUTTONS_NONE, "%s", text.c_str());
  const char* parentTitle = parent ? gtk_window_get_title(parent) : nullptr;
  // Falls back from the given title to the parent window's, and to an empty one when there is no
  // parent or it has no title.
  gtk_window_set_title(GTK_WINDOW(dialog), title ? title->c_str() : parentTitle ? parentTitle : "");
  if (!cancel.empty()) gtk_dialog_add_button(GTK_DIALOG(dialog), cancel.c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), okLabel.c_str(), GTK_RESPONSE_OK);
  // Enter picks the main button, even where a cancel button is present.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  struct Pending {
    std::shared_ptr<Reply> reply;
    bool answerChoice;
  };
  auto* pending = new Pending{std::move(reply), answerChoice};
  // The plus sign turns the captureless lambda into a plain function pointer, which G_CALLBACK can
  // cast.
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
                     std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                     // For a confirm box, Escape or closing it counts as false just like the
                     // cancel button. A plain message resolves to null however it is dismissed.
                     pending->reply->resolve(pending->answerChoice ? Json(response == GTK_RESPONSE_OK) : Json());
                   }),
                   pending);
  gtk_widget_show(dialog);
}

}  // namespace

void addDialogOperations(PluginRouter& router, DialogSetup setup) {
  // One setup is shared by the four handlers and lives as long as any of them.
  auto shared = std::make_shared<DialogSetup>(std::move(setup));
  router.add("dialog.open", [shared](const OpCall& call, std::shared_ptr<Reply> reply) {
    pickFiles(*shared, call, false, std::move(reply));
  });
  router.add("dialog.save", [shared](const OpCall& call, std::shared_ptr<Reply> reply) {
    pickFiles(*shared, call, true, std::move(reply));
  });
  router.add("dialog.confirm", [shared](const OpCall& call, std::shared_ptr<Reply> reply) {
    const Result<std::optional<Json>> scripted = scriptedAnswer(shared->scriptedAnswers, "confirm");
    if (!scripted) return reply->reject(scripted.failure().detail);
    if (const auto& answer = *scripted) {
      // The message is checked even though it is not shown, so a test run still rejects a call
      // that a real dialog would refuse.
      const Result<std::string> message = OpArgs(call.args, "dialog.confirm").text("message");
      if (!message) return reply->reject(message.failure().detail);
      // A scripted answer that is not a boolean counts as a refusal.
      reply->resolve(answer->is_boolean() && answer->get<bool>());
      return;
    }
    showMessage(*shared, call, "dialog.confirm", GTK_MESSAGE_QUESTION, "Cancel", std::move(reply), true);
  });
  router.add("dialog.message", [shared](const OpCall& call, std::shared_ptr<Reply> reply) {
    // Being scripted at all is enough: the file is not read, since a plain message has no choice
    // to answer, and it resolves at once.
    if (shared->scriptedAnswers) {
      const Result<std::string> message = OpArgs(call.args, "dialog.message").text("message");
      if (!message) return reply->reject(message.failure().detail);
      reply->resolve(nullptr);
      return;
    }
    showMessage(*shared, call, "dialog.message", GTK_MESSAGE_INFO, "", std::move(reply), false);
  });
}

// Replaces the page's built-in dialogs with the operations above. Unlike the browser's own, alert
// does not hold up the script and confirm returns a promise, so its result has to be awaited. The
// bridge is looked up at each call, so it need not exist yet when this script runs.
const char* const kDialogStartupScript = R"js((() => {
  const ask = (op, text) =>
    window.__kalverinBridge
      .call('plugin', op, JSON.stringify({ message: String(text) }), null)
      .then((answer) => JSON.parse(answer.text));
  window.alert = (text = '') => {
    ask('dialog.message', text).catch((error) => console.error('[dialog] alert failed:', error));
  };
  window.confirm = (text = '') => ask('dialog.confirm', text);
})();)js";

}  // namespace kalverin
