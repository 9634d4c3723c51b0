/*
 * Handles archive member names as plain text, without touching the disk. Reading is lenient,
 * reducing a name to its last component; writing is strict, refusing a whole name for one bad
 * part. Both treat "/" and "\" alike on every platform.
 */
#include "mvr/archive_names.h"

#include <filesystem>

#include "text/utf8_sequence.h"

namespace kalverin::mvr {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool startsWithDriveLetter(std::string_view name) {
  const auto letter = static_cast<unsigned char>(name.empty() ? 0 : name[0]);
  // Setting bit 0x20 folds upper case to lower: 'C' is 0x43 and becomes 0x63, 'c'.
  return name.size() >= 2 && name[1] == ':' && ((letter | 0x20) >= 'a' && (letter | 0x20) <= 'z');
}

}  // namespace

std::optional<std::string> plainFileName(std::string_view archiveName) {
  // Removed first, because "C:a.txt" has no separator and would otherwise keep its drive letter.
  if (startsWithDriveLetter(archiveName)) archiveName.remove_prefix(2);
  const auto separator = archiveName.find_last_of("/\\");
  const std::string_view last = separator == std::string_view::npos ? archiveName : archiveName.substr(separator + 1);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  return std::string(last);
}

Result<void> checkArchiveName(std::string_view archiveName) {
  if (archiveName.empty() || isSeparator(archiveName.front())) return Failure{"unsafe archive name"};
  if (startsWithDriveLetter(archiveName)) return Failure{"the name starts with a drive letter"};
  std::size_t start = 0;
  while (true) {
    const std::size_t end = archiveName.find_first_of("/\\", start);
    const std::string_view segment = archiveName.substr(start, end == std::string_view::npos ? end : end - start);
    // An empty segment comes from a doubled or a trailing separator, as in "a//b" or "a/".
    if (segment.empty() || segment == "..") return Failure{"unsafe archive name"};
    if (segment.size() > kFileNameLimit)
      return Failure{"a part of the name is longer than " + std::to_string(kFileNameLimit) + " bytes"};
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
}

std::string fittedFileName(const std::string& name, std::size_t limit) {
  if (name.size() <= limit) return name;
  const std::filesystem::path path(name);
  std::string extension = path.extension().string();
  // An extension over half the limit is dropped: with 255, one of 127 bytes stays and one of 128
  // goes.
  if (extension.size() * 2 > limit) extension.clear();
  const std::string_view stem(name.data(), name.size() - extension.size());
  // A 300-byte name ending in ".png" keeps at most 251 bytes of stem, 255 in all.
  return std::string(text::utf8Prefix(stem, limit - extension.size())) + extension;
}

std::string quotedName(std::string_view name) {
  const std::string_view shown = text::utf8Prefix(name, 60);
  return "\"" + std::string(shown) + (shown.size() < name.size() ? "\u2026\"" : "\"");
}

}  // namespace kalverin::mvr
