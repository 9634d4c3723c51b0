/*
 * Answers requests for local files from the app's own pages. A request passes three gates in
 * order, each with its own refusal: the asking page (403), the form of the address (400) and the
 * file scope (403). Only then is the file opened and its stream handed to WebKit, with failures
 * answered as plain text. Each request is finished exactly once, through respond().
 */
#include "shell/local_file_scheme.h"

#include <string>

#include "shell/fs_plugin.h"
#include "shell/origins.h"
#include "shell/packed_files.h"

namespace kalverin {

namespace {

// The caller keeps its own reference to `body` and releases it afterwards; the response holds
// another. The headers are handed over to the response, so they are not freed here.
void respond(WebKitURISchemeRequest* request, GInputStream* body, gint64 size, guint status, const char* reason,
             const std::string& contentType) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, size);
  webkit_uri_scheme_response_set_status(response, status, reason);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAppOrigin);
  soup_message_headers_replace(headers, "Content-Type", contentType.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void respondText(WebKitURISchemeRequest* request, guint status, const char* reason, const std::string& text) {
  // WebKit may read the body after this function has returned, so the stream gets its own copy of
  // the text and frees it with g_free.
  GInputStream* body = g_memory_input_stream_new_from_data(g_strdup(text.c_str()), static_cast<gssize>(text.size()),
                                                           g_free);
  respond(request, body, static_cast<gint64>(text.size()), status, reason, "text/plain; charset=utf-8");
  g_object_unref(body);
}

// Judges by the address the view is showing; a request with no view, or a view with no address
// yet, is refused.
bool askedByAppPage(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri && isAppUri(uri);
}

void serve(WebKitURISchemeRequest* request, const ScopeSet& scope) {
  if (!askedByAppPage(request)) {
    respondText(request, 403, "Forbidden", "Local files are served to the application's pages only");
    return;
  }
  const auto path = localFilePathFromUri(webkit_uri_scheme_request_get_uri(request));
  if (!path) {
    respondText(request, 400, "Bad Request", "Not a local-file address");
    return;
  }
  const auto real = scope.admit(*path);
  if (!real) {
    respondText(request, 403, "Forbidden", pathNotAllowed(*path));
    return;
  }
  GFile* file = g_file_new_for_path(real->c_str());
  GError* error = nullptr;
  GFileInputStream* stream = g_file_read(file, nullptr, &error);
  // The size is asked of the open stream, so it describes the very file being sent. If opening
  // failed, this is skipped and `error` still holds the reason.
  GFileInfo* info = stream ? g_file_input_stream_query_info(stream, G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, &error)
                           : nullptr;
  if (!info) {
    const bool missing = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND);
    respondText(request, missing ? 404 : 500, missing ? "Not Found" : "Internal Server Error",
                "Failed to read file " + *path + ": " + error->message);
    g_error_free(error);
  } else {
    respond(request, G_INPUT_STREAM(stream), g_file_info_get_size(info), 200, "OK", contentTypeFor(real->native()));
    g_object_unref(info);
  }
  // The stream can exist even when the size query failed, so it is released outside both branches.
  if (stream) g_object_unref(stream);
  g_object_unref(file);
}

}  // namespace

void registerLocalFileScheme(WebKitWebContext* context, const ScopeSet& scope) {
  webkit_web_context_register_uri_scheme(
      context, kLocalFileScheme,
      [](WebKitURISchemeRequest* request, gpointer scope) { serve(request, *static_cast<const ScopeSet*>(scope)); },
      const_cast<ScopeSet*>(&scope), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kLocalFileScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kLocalFileScheme);
}

}  // namespace kalverin
