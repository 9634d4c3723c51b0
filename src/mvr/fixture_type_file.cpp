/*
 * Tests fixture-type bytes in two stages: a cheap look at the first four, then opening the archive
 * to find description.xml. The head check can also be called alone.
 */
#include "mvr/fixture_type_file.h"

#include <variant>

#include "zip/zip_reader.h"

namespace kalverin::mvr {
namespace {

// A ZIP archive starts with the signature of its first member's local header.
constexpr std::string_view kZipStart("PK\x03\x04", 4);

}  // namespace

Result<void> checkFixtureTypeHead(std::string_view head) {
  if (head.empty()) return Failure{"it is empty"};
  // substr stops at the end, so a head shorter than the signature simply compares unequal.
  if (head.substr(0, kZipStart.size()) != kZipStart) return Failure{"it is not a ZIP archive"};
  return {};
}

Result<void> checkFixtureType(std::string_view bytes) {
  if (auto head = checkFixtureTypeHead(bytes.substr(0, kFixtureTypeHead)); !head) return head;
  const auto archive = zip::ZipReader::openBytes(bytes);
  if (!archive) return Failure{"it is not a ZIP archive: " + archive.failure().detail};
  if (!archive->find("description.xml")) return Failure{"it holds no description.xml"};
  return {};
}

}  // namespace kalverin::mvr
