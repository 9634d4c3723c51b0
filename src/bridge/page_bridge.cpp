// The page's end of the shell's channel, loaded into the web process: gives the
// app's main frame `window.__kalverinBridge.call`, and carries calls and answers as
// user messages whose long texts and bytes travel as sealed memory files.
#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include <memory>
#include <optional>
#include <string>

#include "bridge/fd_list.h"
#include "bridge/protocol.h"
#include "bridge/sealed_bytes.h"
#include "bridge/text_slices.h"

namespace kalverin::bridge {
namespace {

// Longer texts become the page's string slice by slice: each slice takes the page's
// engine a few milliseconds.
constexpr std::size_t kTextSlice = 256 * 1024;
// Slices are taken for up to this long in one turn of the page's loop, so a page that is
// drawing frame after frame still takes a long text in a few turns.
constexpr gint64 kTurnMicroseconds = 8000;

// One call between its start and its reply: the promise's two functions, and whether the
// page asked for a long answer text as its bytes.
struct PendingCall {
  PendingCall(JSCValue* resolve, JSCValue* reject, bool textAsBytes)
      : context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(resolve)))),
        resolve(JSC_VALUE(g_object_ref(resolve))),
        reject(JSC_VALUE(g_object_ref(reject))),
        textAsBytes(textAsBytes) {}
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
  bool textAsBytes;

  void fail(const std::string& text) const {
    g_autoptr(JSCValue) reason = jsc_value_new_string(context, text.c_str());
    g_autoptr(JSCValue) ignored = jsc_value_function_call(reject, JSC_TYPE_VALUE, reason, G_TYPE_NONE);
  }

  // A string of the page's engine; `text` need stay alive only for this call.
  JSCValue* string(std::string_view text) const {
    g_autoptr(GBytes) utf8 = g_bytes_new_static(text.data(), text.size());
    return jsc_value_new_string_from_bytes(context, utf8);
  }

  // Resolves with {text, bytes}; `text` is a string (or, asked for, an ArrayBuffer of its
  // UTF-8 bytes), `bytes` an ArrayBuffer or null.
  void succeed(JSCValue* text, JSCValue* bytes) const {
    g_autoptr(JSCValue) answer = jsc_value_new_object(context, nullptr, nullptr);
    jsc_value_object_set_property(answer, "text", text);
    g_autoptr(JSCValue) none = jsc_value_new_null(context);
    jsc_value_object_set_property(answer, "bytes", bytes ? bytes : none);
    g_autoptr(JSCValue) ignored = jsc_value_function_call(resolve, JSC_TYPE_VALUE, answer, G_TYPE_NONE);
  }
};

// An answer whose text or bytes came in memory files: they are read on a thread of their
// own, so the page keeps drawing meanwhile, the bytes straight into the page's buffer.
struct Arrival {
  explicit Arrival(std::unique_ptr<PendingCall> call) : call(std::move(call)) {}
  Arrival(const Arrival&) = delete;
  Arrival& operator=(const Arrival&) = delete;
  ~Arrival() {
    for (JSCValue* value : {buffer, textBuffer, join, joined}) {
      if (value) g_object_unref(value);
    }
  }

  // On the page's thread: the buffers come from the page's engine, which keeps array
  // buffers in its own heap; the text's too when the page asked for its bytes.
  bool makeBuffers() {
    if (textFile && call->textAsBytes && !makeBuffer(textFile->size(), textBuffer, textBufferData)) return false;
    return !bytes || makeBuffer(bytes->size(), buffer, bufferData);
  }

  // On the reading thread.
  void read() {
    if (textFile && textBuffer) {
      if (textFile->size() > 0 && !textFile->readInto(textBufferData)) readFailed = true;
    } else if (textFile) {
      text.resize(textFile->size());
      if (!textFile->readInto(text.data())) readFailed = true;
    }
    if (bytes && bytes->size() > 0 && !bytes->readInto(bufferData)) readFailed = true;
  }

  std::unique_ptr<PendingCall> call;
  std::optional<SealedBytes> textFile;
  std::string text;
  std::optional<SealedBytes> bytes;
  JSCValue* buffer = nullptr;  // the ArrayBuffer the bytes are read into
  void* bufferData = nullptr;
  JSCValue* textBuffer = nullptr;  // the ArrayBuffer the text is read into, when asked for
  void* textBufferData = nullptr;
  bool readFailed = false;
  // A long text as it becomes the page's string: the bytes taken so far and their string.
  std::size_t taken = 0;
  JSCValue* joined = nullptr;
  JSCValue* join = nullptr;  // the page's function that joins two strings

 private:
  bool makeBuffer(std::size_t length, JSCValue*& value, void*& data) {
    g_autoptr(JSCValue) constructor = jsc_context_get_value(call->context, "ArrayBuffer");
    value = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE, static_cast<double>(length), G_TYPE_NONE);
    gsize size = 0;
    data = jsc_value_array_buffer_get_data(value, &size);
    return size == length && (size == 0 || data);
  }
};

void readArrival(GTask* task, gpointer, gpointer data, GCancellable*) {
  static_cast<Arrival*>(data)->read();
  g_task_return_boolean(task, TRUE);
}

// Turns the next slice of a long text into the page's string, joined to the slices before.
void takeSlice(Arrival& arrival) {
  const std::string_view rest = std::string_view(arrival.text).substr(arrival.taken);
  const std::size_t length = firstSliceLength(rest, kTextSlice);
  g_autoptr(JSCValue) slice = arrival.call->string(rest.substr(0, length));
  arrival.taken += length;
  if (!arrival.joined) {
    arrival.joined = JSC_VALUE(g_object_ref(slice));
  } else {
    JSCValue* joined =
        jsc_value_function_call(arrival.join, JSC_TYPE_VALUE, arrival.joined, JSC_TYPE_VALUE, slice, G_TYPE_NONE);
    g_object_unref(arrival.joined);
    arrival.joined = joined;
  }
}

// One turn of the page's loop at idle priority: slices for a few milliseconds, so the page
// draws its frames in between; once the whole text is in, settles the call.
gboolean takeSlices(gpointer data) {
  auto* arrival = static_cast<Arrival*>(data);
  const gint64 turnEnds = g_get_monotonic_time() + kTurnMicroseconds;
  do {
    takeSlice(*arrival);
  } while (arrival->taken < arrival->text.size() && g_get_monotonic_time() < turnEnds);
  if (arrival->taken < arrival->text.size()) return G_SOURCE_CONTINUE;
  arrival->call->succeed(arrival->joined, arrival->buffer);
  return G_SOURCE_REMOVE;
}

void settleArrival(GObject*, GAsyncResult*, gpointer data) {
  std::unique_ptr<Arrival> arrival(static_cast<Arrival*>(data));
  if (arrival->readFailed) {
    arrival->call->fail("The native shell's answer could not be read");
    return;
  }
  if (arrival->textBuffer) {
    arrival->call->succeed(arrival->textBuffer, arrival->buffer);
    return;
  }
  // The engine joins strings without copying them.
  if (arrival->text.size() > kTextSlice) {
    arrival->join = jsc_context_evaluate(arrival->call->context, "(function (a, b) { return a + b; })", -1);
  }
  if (!arrival->join || !jsc_value_is_function(arrival->join)) {
    g_autoptr(JSCValue) text = arrival->call->string(arrival->text);
    arrival->call->succeed(text, arrival->buffer);
    return;
  }
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, takeSlices, arrival.release(),
                  [](gpointer data) { delete static_cast<Arrival*>(data); });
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
  if (textFd == kNoFile && bytesFd == kNoFile) {
    g_autoptr(JSCValue) textValue = call->string(text);
    call->succeed(textValue, nullptr);
    return;
  }
  GUnixFDList* files = webkit_user_message_get_fd_list(reply);
  auto arrival = std::make_unique<Arrival>(std::move(call));
  arrival->textFile = fileAt(files, textFd);
  arrival->bytes = fileAt(files, bytesFd);
  if ((textFd != kNoFile && !arrival->textFile) || (bytesFd != kNoFile && !arrival->bytes)) {
    arrival->call->fail("The native shell answered a malformed message");
    return;
  }
  if (!arrival->textFile) arrival->text = text;
  if (!arrival->makeBuffers()) {
    arrival->call->fail("The page has no room for the answer's bytes");
    return;
  }
  // The arrival, and with it the buffer, lives until the task has settled the call.
  GTask* task = g_task_new(nullptr, nullptr, settleArrival, arrival.get());
  g_task_set_task_data(task, arrival.release(), nullptr);
  g_task_run_in_thread(task, readArrival);
  g_object_unref(task);
}

struct CallRequest {
  WebKitWebPage* page;
  std::string kind, name, args;
  std::optional<SealedBytes> bytes;
  bool textAsBytes;
};

// Sends the call; its reply settles the promise.
void send(CallRequest request, std::unique_ptr<PendingCall> call) {
  g_autoptr(GUnixFDList) files = g_unix_fd_list_new();
  int argsFd = kNoFile;
  int bytesFd = kNoFile;
  if (request.args.size() > kInlineTextLimit) {
    const Result<SealedBytes> args = SealedBytes::copyOf(request.args);
    if (!args) {
      call->fail("The call could not be sent: " + args.failure().detail);
      return;
    }
    argsFd = g_unix_fd_list_append(files, args->fd(), nullptr);
    request.args.clear();
  }
  if (request.bytes) bytesFd = g_unix_fd_list_append(files, request.bytes->fd(), nullptr);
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
Result<std::optional<SealedBytes>> bytesOf(JSCValue* value) {
  if (jsc_value_is_null(value) || jsc_value_is_undefined(value)) return std::optional<SealedBytes>();
  if (!jsc_value_is_typed_array(value) || jsc_value_typed_array_get_type(value) != JSC_TYPED_ARRAY_UINT8)
    return Failure{"The call's bytes must be a Uint8Array"};
  gsize length = 0;
  const auto* data = static_cast<const char*>(jsc_value_typed_array_get_data(value, &length));
  Result<SealedBytes> bytes = SealedBytes::copyOf(std::string_view(data, length));
  if (!bytes) return Failure{"The call's bytes could not be kept: " + bytes.failure().detail};
  return std::optional<SealedBytes>(std::move(*bytes));
}

// `call(kind, name, argsText, bytes, textAsBytes)`: a promise of the shell's answer; with
// `textAsBytes` true, an answer text long enough to come in a memory file arrives as an
// ArrayBuffer of its UTF-8 bytes, which the page may read a piece at a time, never as one string.
JSCValue* startCall(JSCValue* kind, JSCValue* name, JSCValue* args, JSCValue* bytes, JSCValue* textAsBytes,
                    gpointer page) {
  JSCContext* context = jsc_value_get_context(kind);
  Result<std::optional<SealedBytes>> callBytes = bytesOf(bytes);
  std::string problem = callBytes ? "" : callBytes.failure().detail;
  CallRequest request{WEBKIT_WEB_PAGE(page), textOf(kind), textOf(name), textOf(args),
                      callBytes ? std::move(*callBytes) : std::nullopt, jsc_value_to_boolean(textAsBytes) != FALSE};
  struct Start {
    CallRequest request;
    std::string problem;
  };
  auto* start = new Start{std::move(request), std::move(problem)};
  g_autoptr(JSCValue) executor = jsc_value_new_function(
      context, nullptr,
      G_CALLBACK(+[](JSCValue* resolve, JSCValue* reject, gpointer data) {
        std::unique_ptr<Start> start(static_cast<Start*>(data));
        auto call = std::make_unique<PendingCall>(resolve, reject, start->request.textAsBytes);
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
                                                    JSC_TYPE_VALUE, 5, JSC_TYPE_VALUE, JSC_TYPE_VALUE,
                                                    JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  jsc_value_object_set_property(bridge, "call", call);
  jsc_context_set_value(context, "__kalverinBridge", bridge);
}

}  // namespace
}  // namespace kalverin::bridge

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(kalverin::bridge::installBridge),
                   nullptr);
}
