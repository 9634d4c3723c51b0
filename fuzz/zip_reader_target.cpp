/*
 * Opens the input as an archive, then looks up and reads each listed member. Input that doesn't
 * open is refused, while a listed name that lookup can't find again throws.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "targets.h"
#include "zip/zip_reader.h"

namespace kalverin::fuzz {
namespace {

// The reader opens archives by path: the input goes into one memory file, reused.
const std::string& archivePath(std::string_view input) {
  static const int fd = memfd_create("kalverin-fuzz-archive", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  // Truncating first drops the previous input's tail: 10 bytes written over 100 would otherwise
  // leave 90 old ones.
  if (fd < 0 || ftruncate(fd, 0) != 0 ||
      pwrite(fd, input.data(), input.size(), 0) != static_cast<ssize_t>(input.size()))
    throw std::runtime_error("cannot write the archive's memory file");
  return path;
}

}  // namespace

Outcome readZip(std::string_view input) {
  auto archive = zip::ZipReader::open(archivePath(input));
  if (!archive) return Outcome::Refused;
  for (std::uint64_t i = 0, n = archive->memberCount(); i < n; ++i) {
    const std::string name = archive->memberName(i);
    zip::isDirectoryName(name);
    const auto found = archive->find(name);
    // Compares names, not indices, since duplicate names may resolve to another member.
    if (!found || archive->memberName(*found) != name) throw std::logic_error("a listed member is not found by name");
    auto member = archive->openMember(i);
    if (member) static_cast<void>(member->readAll());
  }
  return Outcome::Read;
}

}  // namespace kalverin::fuzz
