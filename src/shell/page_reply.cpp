/*
 * Turns an Answer into the reply to a page's bridge message. Whichever thread completes the reply
 * builds the parts, and a main-loop task then sends them. A reply destroyed without completion
 * sends an error instead.
 */
#include "shell/page_reply.h"

#include <gio/gunixfdlist.h>

#include <optional>

#include "bridge/protocol.h"
#include "commands/utf8.h"
#include "shell/main_loop.h"

namespace kalverin {

namespace {

// What the reply message carries; built on the completing thread.
struct ReplyParts {
  bool ok;
  std::string text;
  std::optional<SealedBytes> textFile;
  std::optional<SealedBytes> bytes;
};

ReplyParts partsOf(const Answer& answer) {
  // Variant strings must be valid UTF-8, and an error text may hold other bytes.
  if (!answer.ok()) return {false, replaceInvalidUtf8(answer.errorText()), std::nullopt, std::nullopt};
  // Answers from worker threads come written; only the GUI thread's own are written here.
  if (!answer.isWritten()) return partsOf(answer.written());
  if (answer.textFile()) return {true, "", answer.textFile(), answer.bytes()};
  return {true, answer.text(), std::nullopt, answer.bytes()};
}

void sendReply(WebKitUserMessage* call, const ReplyParts& parts) {
  g_autoptr(GUnixFDList) files = g_unix_fd_list_new();
  const auto add = [&files](const std::optional<SealedBytes>& file) {
    // The list duplicates the descriptor and returns its index: with both files the text is 0 and
    // the bytes 1, while bytes alone get 0.
    return file ? g_unix_fd_list_append(files, file->fd(), nullptr) : bridge::kNoFile;
  };
  const int textFd = add(parts.textFile);
  const int bytesFd = add(parts.bytes);
  // The variant starts with a floating reference that the new message takes over, so it is not
  // released here.
  GVariant* parameters = g_variant_new(bridge::kReplyType, parts.ok, parts.text.c_str(), textFd, bytesFd);
  webkit_user_message_send_reply(call, webkit_user_message_new_with_fd_list(bridge::kReplyMessage, parameters, files));
}

}  // namespace

PageReply::PageReply(WebKitUserMessage* call) : call_(WEBKIT_USER_MESSAGE(g_object_ref(call))) {}

PageReply::~PageReply() {
  // The tasks capture the message pointer rather than this, as they may run after the object is
  // gone.
  auto* call = call_;
  if (done_) {
    onMainLoop([call] { g_object_unref(call); });
    return;
  }
  // Never leave the page's promise pending.
  onMainLoop([call] {
    sendReply(call, ReplyParts{false, "Command ended without an answer", std::nullopt, std::nullopt});
    g_object_unref(call);
  });
}

void PageReply::complete(const Answer& answer) {
  // The exchange lets one completion through, even when two threads race; later ones are dropped.
  if (done_.exchange(true)) return;
  auto parts = std::make_shared<ReplyParts>(partsOf(answer));
  // The task holds its own reference, apart from the one the destructor gives up.
  auto* call = WEBKIT_USER_MESSAGE(g_object_ref(call_));
  onMainLoop([call, parts] {
    sendReply(call, *parts);
    g_object_unref(call);
  });
}

}  // namespace kalverin
