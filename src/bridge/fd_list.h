// The sealed memory files that travel with a message between the two processes.
#pragma once

#include <gio/gunixfdlist.h>

#include <optional>

#include "bridge/sealed_bytes.h"

namespace kalverin {

// The file at `index` of the message's descriptors; nullopt when there is none.
inline std::optional<SealedBytes> fileAt(GUnixFDList* files, int index) {
  if (!files || index < 0 || index >= g_unix_fd_list_get_length(files)) return std::nullopt;
  const int fd = g_unix_fd_list_get(files, index, nullptr);
  return fd < 0 ? std::nullopt : SealedBytes::adopt(fd);
}

}  // namespace kalverin
