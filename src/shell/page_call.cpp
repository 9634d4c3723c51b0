#include "shell/page_call.h"

#include <gio/gunixfdlist.h>

#include "bridge/protocol.h"

namespace kalverin {

namespace {

// The sealed memory file at `index` of the message's descriptors; nullopt when there is none.
std::optional<SealedBytes> fileAt(GUnixFDList* files, int index) {
  if (!files || index < 0 || index >= g_unix_fd_list_get_length(files)) return std::nullopt;
  const int fd = g_unix_fd_list_get(files, index, nullptr);
  return fd < 0 ? std::nullopt : SealedBytes::adopt(fd);
}

}  // namespace

std::optional<PageCall> readPageCall(WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(bridge::kCallType))) return std::nullopt;
  const char* kind = nullptr;
  const char* name = nullptr;
  const char* args = nullptr;
  int argsFd = bridge::kNoFile;
  int bytesFd = bridge::kNoFile;
  g_variant_get(parameters, "(&s&s&sii)", &kind, &name, &args, &argsFd, &bytesFd);
  GUnixFDList* files = webkit_user_message_get_fd_list(message);
  std::optional<SealedBytes> bytes;
  if (bytesFd != bridge::kNoFile && !(bytes = fileAt(files, bytesFd))) return std::nullopt;
  if (argsFd == bridge::kNoFile) return PageCall{kind, name, CallArgs::text(std::string(args), std::move(bytes))};
  auto argsFile = fileAt(files, argsFd);
  if (!argsFile) return std::nullopt;
  return PageCall{kind, name, CallArgs::text(std::move(*argsFile), std::move(bytes))};
}

}  // namespace kalverin
