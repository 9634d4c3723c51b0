// Names of archive members as files: the plain name a member is unpacked under, and
// the names an archive we write may not hold.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/result.h"

namespace kalverin::mvr {

// The most bytes one file name may have on the file systems we write to.
inline constexpr std::size_t kFileNameLimit = 255;

// The last component of an archive name, "/", "\" and a leading drive letter ("C:")
// all separating; nothing for a name that ends in a separator or whose last component
// is "." or "..".
std::optional<std::string> plainFileName(std::string_view archiveName);

// Done when an entry of that name may stand in an archive we write; fails with why not when
// it would land outside the folder it is unpacked into, starts with a drive letter, or has a
// part longer than a file name may be.
Result<void> checkArchiveName(std::string_view archiveName);

// `name` cut to at most `limit` bytes, its extension kept and no UTF-8 sequence split.
std::string fittedFileName(const std::string& name, std::size_t limit = kFileNameLimit);

// A name in quotes for a message; a long one cut after 60 bytes, with "…".
std::string quotedName(std::string_view name);

}  // namespace kalverin::mvr
