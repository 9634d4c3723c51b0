/*
 * Unpacks a user message from the page into a PageCall, taking long arguments and the byte payload
 * from attached files.
 */
#include "shell/page_call.h"

#include "bridge/fd_list.h"
#include "bridge/protocol.h"

namespace kalverin {

std::optional<PageCall> readPageCall(WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  // The type is checked first because g_variant_get requires a value that matches its format.
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(bridge::kCallType))) return std::nullopt;
  const char* kind = nullptr;
  const char* name = nullptr;
  const char* args = nullptr;
  int argsFd = bridge::kNoFile;
  int bytesFd = bridge::kNoFile;
  // The "&s" strings are borrowed from the variant, so they are copied into the PageCall; the two
  // integers are places in the descriptor list.
  g_variant_get(parameters, "(&s&s&sii)", &kind, &name, &args, &argsFd, &bytesFd);
  GUnixFDList* files = webkit_user_message_get_fd_list(message);
  std::optional<SealedBytes> bytes;
  if (bytesFd != bridge::kNoFile && !(bytes = fileAt(files, bytesFd))) return std::nullopt;
  // Without an arguments file the inline text counts; with one, the inline text is ignored.
  if (argsFd == bridge::kNoFile) return PageCall{kind, name, CallArgs::text(std::string(args), std::move(bytes))};
  auto argsFile = fileAt(files, argsFd);
  if (!argsFile) return std::nullopt;
  return PageCall{kind, name, CallArgs::text(std::move(*argsFile), std::move(bytes))};
}

}  // namespace kalverin
