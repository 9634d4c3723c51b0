// The messages between the page's bridge (a module of the web process) and the shell.
//
// The page calls `window.__kalverinBridge.call(kind, name, argsText, bytes, textAsBytes)`,
// which answers a promise of {text, bytes} or rejects with a text; with textAsBytes true, a
// text that came in a memory file is an ArrayBuffer of its UTF-8 bytes. The bridge sends the call as
// the user message kCallMessage with the parameters kCallType:
//   (kind, name, args, argsFd, bytesFd)  kind "invoke" or "plugin"; args the JSON text of
//   the arguments, or empty when argsFd is the index of a sealed memory file holding it;
//   bytesFd the index of a sealed memory file holding the call's bytes, or -1.
// The shell replies with kReplyType:
//   (ok, text, textFd, bytesFd)  ok false: text is the rejection; ok true: text is the
//   answer's JSON text, or empty when textFd is the index of a sealed memory file holding
//   it; bytesFd the index of a sealed memory file holding the answer's bytes, or -1.
// Texts are UTF-8; a memory file crosses as a descriptor, so no copy is made on the way.
#pragma once

#include <cstddef>

namespace kalverin::bridge {

inline constexpr const char* kCallMessage = "kalverin.call";
inline constexpr const char* kCallType = "(sssii)";
inline constexpr const char* kReplyMessage = "kalverin.reply";
inline constexpr const char* kReplyType = "(bsii)";
inline constexpr int kNoFile = -1;
// Longer texts go in a memory file.
inline constexpr std::size_t kInlineTextLimit = 64 * 1024;

}  // namespace kalverin::bridge
