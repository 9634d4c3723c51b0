/*
 * Runs the application's windows, with one web view in each, until the last is destroyed. run
 * first stores the context, which later steps read, then claims the single instance, builds the
 * web context, creates the windows and calls the start-up hook before it enters the GTK loop. The
 * web context must come before the windows, because their views belong to it and plugins_ is made
 * along with it. Pages load through serveAppRequest; their messages reach onPageMessage, which
 * passes them with a shared reply to the dispatcher or the plug-ins. The window label ties
 * windows, views and plug-in calls together.
 */
#include "shell/shell.h"

#include <cstring>
#include <iostream>

#include "bridge/protocol.h"
#include "shell/context_menu.h"
#include "shell/dialog_answers.h"
#include "shell/main_loop.h"
#include "shell/page_call.h"
#include "shell/page_channel.h"
#include "shell/page_recovery.h"
#include "shell/page_reply.h"
#include "shell/program_folder.h"

namespace kalverin {

namespace {

std::string dataDirFor(const std::string& identifier, const char* base) {
  // g_autofree releases the path on return, after the returned string has copied it.
  g_autofree char* path = g_build_filename(base, identifier.c_str(), nullptr);
  return path;
}

void finishWithError(WebKitURISchemeRequest* request, const std::string& message) {
  // The request does not take the error over, so it is freed here once handed in.
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace

bool Shell::automationRequested(int argc, char** argv) {
  // The only flag: set by the WebDriver when it starts us for end-to-end tests.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) return true;
  }
  return false;
}

Shell::Shell(int argc, char** argv, const char* windowClass) : automation_(automationRequested(argc, argv)) {
  // The order matters: gtk_init derives the window class from the program name, so the name is set
  // before it and the class after it. The null arguments keep GTK from reading the command line.
  g_set_prgname(windowClass);
  gtk_init(nullptr, nullptr);
  // Both halves of WM_CLASS alike: GDK would capitalise the class.
  gdk_set_program_class(windowClass);
}

int Shell::run(ShellContext context) {
  context_ = std::move(context);
  // What GTK titles its dialogs and untitled windows with; the program's name (prgname) stays
  // the window class.
  g_set_application_name(context_.identity.productName.c_str());
  // The WebDriver owns the program it starts; every other start is one per user.
  if (!automation_) {
    instance_ = std::make_unique<SingleInstance>(context_.identity.identifier, context_.identity.productName, [this] {
      for (const auto& [label, window] : windows_) gtk_window_present(window);
    });
    // A later start ends here with code 0, before it touches the web data folders or opens a
    // window.
    if (!instance_->first()) return 0;
  }
  buildWebContext();
  for (const auto& window : context_.windows) createWindow(window);
  if (startupHook_) startupHook_(*this);
  // With no window left, no destroy signal would come to end the loop, so it is not entered.
  if (openWindows_ > 0) gtk_main();
  return 0;
}

// The namespace is needed: without it the name would find this method instead of the free
// function.
std::optional<std::string> Shell::scriptedDialogAnswers() const { return kalverin::scriptedDialogAnswers(automation_); }

GtkWindow* Shell::window(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

void Shell::useDataFolder(const std::filesystem::path& root) {
  // The plug-ins exist once buildWebContext has run; a call before that does nothing.
  if (plugins_) plugins_->useDataFolder(root);
}

std::shared_ptr<ProgressChannel> Shell::pageChannel(const std::string& label, std::uint64_t id) {
  return PageChannel::create(id, onMainLoop, [this, label](const std::string& script) {
    // The label is looked up for each script instead of keeping the view, because the destroy
    // handler drops the view's entry and a late message must not reach a destroyed view. The
    // channel also holds this Shell by plain pointer, so the Shell must outlive its use.
    auto it = views_.find(label);
    if (it == views_.end()) return;  // the window is gone, and its page with it
    webkit_web_view_evaluate_javascript(it->second, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

void Shell::buildWebContext() {
  const auto& id = context_.identity.identifier;
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", dataDirFor(id, g_get_user_data_dir()).c_str(), "base-cache-directory",
      dataDirFor(id, g_get_user_cache_dir()).c_str(), nullptr);
  webContext_ = webkit_web_context_new_with_website_data_manager(data);
  // The web context holds its own reference to the data manager.
  g_object_unref(data);
  // The page's end of the command channel, a module of the web process.
  webkit_web_context_set_web_extensions_directory(
      webContext_, folderFromProgram(KALVERIN_WEB_EXTENSIONS_FROM_PROGRAM).c_str());

  // Registered before createWindow loads the first page, which comes through this scheme. The
  // handler gets this Shell as a plain pointer, so the Shell must stay alive while pages load.
  webkit_web_context_register_uri_scheme(
      webContext_, kScheme,
      [](WebKitURISchemeRequest* request, gpointer self) { static_cast<Shell*>(self)->serveAppRequest(request); },
      this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(webContext_);
  // As a secure scheme it raises no mixed-content warnings; as a CORS-enabled one it may be the
  // target of cross-origin requests, which the Access-Control-Allow-Origin header in
  // serveAppRequest then limits to the app's origin.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  // The plug-ins get a lookup instead of window pointers, because no window exists yet.
  plugins_ = std::make_unique<Plugins>(
      context_.access, id, [this](const std::string& label) { return window(label); }, automation_, fileJobs_);
  plugins_->registerSchemes(webContext_);

  // The session asks for a view through create-web-view once the main loop runs, so it is given
  // the one createWindow has already made, the last created if there are several. The session's
  // application info is set from the product name.
  if (automation_) {
    webkit_web_context_set_automation_allowed(webContext_, TRUE);
    g_signal_connect(webContext_, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                       auto* shell = static_cast<Shell*>(self);
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, shell->context_.identity.productName.c_str());
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                                          return static_cast<Shell*>(self)->automationView_;
                                        }),
                                        self);
                     }),
                     this);
  }
}

void Shell::createWindow(const WindowConfig& config) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Automation control can be set only at construction, and WebKit accepts only such a view for an
  // automation session, hence g_object_new with properties.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext_,
                                            "user-content-manager", content, "is-controlled-by-automation",
                                            automation_ ? TRUE : FALSE, nullptr));
  g_signal_connect(view, "user-message-received",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitUserMessage* message, gpointer self) -> gboolean {
                     return static_cast<Shell*>(self)->onPageMessage(view, message);
                   }),
                   this);
  // Must come before the load at the end of this method, so that the first page already gets the
  // start-up scripts.
  plugins_->attach(view, content, config.label);
  reloadWhenThePageDies(view);
  keepOnlyTextEditingMenu(view);
  // The view keeps its own reference to the content manager.
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  if (automation_) automationView_ = view;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
  // GTK takes -1 as no minimum set, so a configured 0 lets the content decide, while 400 is passed
  // on as it is.
  const auto orContent = [](int size) { return size > 0 ? size : -1; };
  gtk_widget_set_size_request(window, orContent(config.minWidth), orContent(config.minHeight));
  // The widget's name carries the label: the close and destroy handlers read it back to find the
  // view, so it must not change later.
  gtk_widget_set_name(window, config.label.c_str());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // A close request goes to the page first; the window goes when the page lets it.
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget* window, GdkEvent*, gpointer self) -> gboolean {
                     auto* shell = static_cast<Shell*>(self);
                     const std::string label = gtk_widget_get_name(window);
                     auto view = shell->views_.find(label);
                     shell->plugins_->askToClose(label, view == shell->views_.end() ? nullptr : view->second);
                     // TRUE stops GTK's own handling, which would destroy the window at once
                     // without waiting for the page.
                     return TRUE;
                   }),
                   this);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* window, gpointer self) {
                     auto* shell = static_cast<Shell*>(self);
                     // From here on pageChannel and the close handler no longer find the view.
                     shell->views_.erase(gtk_widget_get_name(window));
                     // The last window ends gtk_main, and run then returns 0.
                     if (--shell->openWindows_ == 0) gtk_main_quit();
                   }),
                   this);
  windows_[config.label] = GTK_WINDOW(window);
  views_[config.label] = view;
  // Pairs with the decrement in the destroy handler; a window left uncounted would let the loop
  // end too early.
  ++openWindows_;

  const std::string url = std::string(kOrigin) + config.url;
  webkit_web_view_load_uri(view, url.c_str());
  gtk_widget_show_all(window);
}

void Shell::serveAppRequest(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A missing or empty path is looked up as "/".
  const PackedFile* file = context_.packedFiles.resolve(path && *path ? path : "/");
  if (!file) {
    finishWithError(request, "not found");
    return;
  }
  Result<std::string> bytes = context_.packedFiles.read(*file);
  if (!bytes) {
    finishWithError(request, bytes.failure().detail);
    return;
  }
  // The stream reads these bytes in place, and WebKit may still be reading after this method
  // returns, so they live on the heap. The stream's own release function does nothing; the string
  // is attached to the stream as object data and deleted along with it.
  auto* held = new std::string(std::move(*bytes));
  GInputStream* stream = g_memory_input_stream_new_from_data(
      held->data(), static_cast<gssize>(held->size()), [](gpointer) {});
  g_object_set_data_full(G_OBJECT(stream), "bytes", held, [](gpointer data) { delete static_cast<std::string*>(data); });
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(held->size()));
  webkit_uri_scheme_response_set_content_type(response, contentTypeFor(file->key).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", contentTypeFor(file->key).c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kOrigin);
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  // The response takes the headers over, so they are not freed here, unlike the response and the
  // stream, whose references are dropped below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

bool Shell::onPageMessage(WebKitWebView* view, WebKitUserMessage* message) {
  // False leaves messages of other names to WebKit's default handling.
  if (g_strcmp0(webkit_user_message_get_name(message), bridge::kCallMessage) != 0) return false;
  // Made before the checks, so that a refused message gets an answer too.
  auto reply = std::make_shared<PageReply>(message);
  // The label comes from the view that sent the message, not from its content, so a page cannot
  // speak for another window.
  const auto window = plugins_->appPageLabel(view);
  if (!window) {
    reply->reject("Messages are answered for the application's own pages only");
    return true;
  }
  auto call = readPageCall(message);
  if (!call) {
    reply->reject("Malformed message");
  } else if (call->kind == "invoke" && dispatcher_) {
    dispatcher_->dispatch(call->name, std::move(call->args), reply);
  } else if (call->kind == "plugin") {
    // The reply is shared because the operation may answer after this method has returned, as the
    // secret operations do.
    plugins_->call(*window, call->name, std::move(call->args), reply);
  } else {
    // An invoke also ends here while no dispatcher is set.
    reply->reject("Unknown message kind " + call->kind);
  }
  // True even after a rejection: the message counts as handled, and its answer goes through the
  // reply.
  return true;
}

}  // namespace kalverin
