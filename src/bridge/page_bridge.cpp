// The page's end of the shell's channel, loaded into the web process: gives the
// app's main frame `window.__kalverinBridge.call`, and carries calls and answers as
// user messages whose long texts and bytes travel as sealed memory files.
#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "bridge/protocol.h"
#include "bridge/sealed_bytes.h"

namespace kalverin::bridge {
namespace {

// One call between its start and its reply: the promise's two functions.
struct PendingCall {
  PendingCall(JSCValue* resolve, JSCValue* reject)
      : context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(resolve)))),
        resolve(JSC_VALUE(g_object_ref(resolve))),
        reject(JSC_VALUE(g_object_ref(reject))) {}
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall() {
    g_object_unref(resolve);
    g_object_unref(reject);
    g_object_unref(context);
  }

  JSCContext* context;
  JSCValue* resolve;
  JSCValue* reject;

  void fail(const std::string& text) const {
    g_autoptr(JSCValue) reason = jsc_value_new_string(context, text.c_str());
    g_autoptr(JSCValue) ignored = jsc_value_function_call(reject, JSC_TYPE_VALUE, reason, G_TYPE_NONE);
  }

  void succeed(std::string_view text, std::optional<SealedBytes> bytes) const {
    g_autoptr(GBytes) utf8 = g_bytes_new(text.data(), text.size());
    g_autoptr(JSCValue) answer = jsc_value_new_object(context, nullptr, nullptr);
    g_autoptr(JSCValue) textValue = jsc_value_new_string_from_bytes(context, utf8);
    jsc_value_object_set_property(answer, "text", textValue);
    g_autoptr(JSCValue) bytesValue = bytes ? arrayBufferOf(bytes->view()) : jsc_value_new_null(context);
    jsc_value_object_set_property(answer, "bytes", bytesValue);
    g_autoptr(JSCValue) ignored = jsc_value_function_call(resolve, JSC_TYPE_VALUE, answer, G_TYPE_NONE);
  }

  // The page's own buffer: the engine keeps array buffers in its own heap, so the bytes are copied once.
  JSCValue* arrayBufferOf(std::string_view bytes) const {
    g_autoptr(JSCValue) constructor = jsc_context_get_value(context, "ArrayBuffer");
    JSCValue* buffer =
        jsc_value_constructor_call(constructor, G_TYPE_DOUBLE, static_cast<double>(bytes.size()), G_TYPE_NONE);
    gsize size = 0;
    if (void* data = jsc_value_array_buffer_get_data(buffer, &size); data && size == bytes.size()) {
      std::copy(bytes.begin(), bytes.end(), static_cast<char*>(data));
    }
    return buffer;
  }
};

// The file at `index` of the message's descriptors.
std::optional<SealedBytes> fileAt(GUnixFDList* files, int index) {
  if (index == kNoFile || !files || index < 0 || index >= g_unix_fd_list_get_length(files)) return std::nullopt;
  const int fd = g_unix_fd_list_get(files, index, nullptr);
  return fd < 0 ? std::nullopt : SealedBytes::adopt(fd);
}

void onReply(GObject* page, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(WebKitUserMessage) reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &error);
  if (!reply) {
    call->fail(std::string("The native shell did not answer: ") + error->message);
    return;
  }
  GVariant* parameters = webkit_user_message_get_parameters(reply);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kReplyType))) {
    call->fail("The native shell answered a malformed message");
    return;
  }
  gboolean ok = FALSE;
  const char* text = nullptr;
  int textFd = kNoFile;
  int bytesFd = kNoFile;
  g_variant_get(parameters, "(b&sii)", &ok, &text, &textFd, &bytesFd);
  if (!ok) {
    call->fail(text);
    return;
  }
  GUnixFDList* files = webkit_user_message_get_fd_list(reply);
  const auto textFile = fileAt(files, textFd);
  auto bytes = fileAt(files, bytesFd);
  if ((textFd != kNoFile && !textFile) || (bytesFd != kNoFile && !bytes)) {
    call->fail("The native shell answered a malformed message");
    return;
  }
  call->succeed(textFile ? textFile->view() : std::string_view(text), std::move(bytes));
}

struct CallRequest {
  WebKitWebPage* page;
  std::string kind, name, args;
  std::optional<SealedBytes> bytes;
};

// Sends the call; its reply settles the promise.
void send(CallRequest request, std::unique_ptr<PendingCall> call) {
  g_autoptr(GUnixFDList) files = g_unix_fd_list_new();
  int argsFd = kNoFile;
  int bytesFd = kNoFile;
  try {
    if (request.args.size() > kInlineTextLimit) {
      argsFd = g_unix_fd_list_append(files, SealedBytes::copyOf(request.args).fd(), nullptr);
      request.args.clear();
    }
    if (request.bytes) bytesFd = g_unix_fd_list_append(files, request.bytes->fd(), nullptr);
  } catch (const std::system_error& error) {
    call->fail(std::string("The call could not be sent: ") + error.what());
    return;
  }
  GVariant* parameters = g_variant_new(kCallType, request.kind.c_str(), request.name.c_str(), request.args.c_str(),
                                       argsFd, bytesFd);
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(kCallMessage, parameters, files);
  webkit_web_page_send_message_to_view(request.page, message, nullptr, onReply, call.release());
}

std::string textOf(JSCValue* value) {
  g_autofree char* text = jsc_value_to_string(value);
  return text ? text : "";
}

// The call's bytes: a Uint8Array, copied into a sealed memory file; null or undefined for none.
std::optional<SealedBytes> bytesOf(JSCValue* value, std::string& problem) {
  if (jsc_value_is_null(value) || jsc_value_is_undefined(value)) return std::nullopt;
  if (!jsc_value_is_typed_array(value) || jsc_value_typed_array_get_type(value) != JSC_TYPED_ARRAY_UINT8) {
    problem = "The call's bytes must be a Uint8Array";
    return std::nullopt;
  }
  gsize length = 0;
  const auto* data = static_cast<const char*>(jsc_value_typed_array_get_data(value, &length));
  try {
    return SealedBytes::copyOf(std::string_view(data, length));
  } catch (const std::system_error& error) {
    problem = std::string("The call's bytes could not be kept: ") + error.what();
    return std::nullopt;
  }
}

// `call(kind, name, argsText, bytes)`: a promise of the shell's answer.
JSCValue* startCall(JSCValue* kind, JSCValue* name, JSCValue* args, JSCValue* bytes, gpointer page) {
  JSCContext* context = jsc_value_get_context(kind);
  std::string problem;
  CallRequest request{WEBKIT_WEB_PAGE(page), textOf(kind), textOf(name), textOf(args), bytesOf(bytes, problem)};
  struct Start {
    CallRequest request;
    std::string problem;
  };
  auto* start = new Start{std::move(request), std::move(problem)};
  g_autoptr(JSCValue) executor = jsc_value_new_function(
      context, nullptr,
      G_CALLBACK(+[](JSCValue* resolve, JSCValue* reject, gpointer data) {
        std::unique_ptr<Start> start(static_cast<Start*>(data));
        auto call = std::make_unique<PendingCall>(resolve, reject);
        if (!start->problem.empty()) {
          call->fail(start->problem);
          return;
        }
        send(std::move(start->request), std::move(call));
      }),
      start, nullptr, G_TYPE_NONE, 2, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  g_autoptr(JSCValue) promise = jsc_context_get_value(context, "Promise");
  return jsc_value_constructor_call(promise, JSC_TYPE_VALUE, executor, G_TYPE_NONE);
}

void installBridge(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
  g_autoptr(JSCValue) bridge = jsc_value_new_object(context, nullptr, nullptr);
  g_autoptr(JSCValue) call = jsc_value_new_function(context, "call", G_CALLBACK(startCall), page, nullptr,
                                                    JSC_TYPE_VALUE, 4, JSC_TYPE_VALUE, JSC_TYPE_VALUE,
                                                    JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  jsc_value_object_set_property(bridge, "call", call);
  jsc_context_set_value(context, "__kalverinBridge", bridge);
}

}  // namespace
}  // namespace kalverin::bridge

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(kalverin::bridge::installBridge),
                   nullptr);
}
