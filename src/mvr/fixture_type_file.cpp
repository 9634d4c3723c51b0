#include "mvr/fixture_type_file.h"

#include <variant>

#include "zip/zip_reader.h"

namespace kalverin::mvr {
namespace {

// A ZIP archive starts with the signature of its first member's local header.
constexpr std::string_view kZipStart("PK\x03\x04", 4);

}  // namespace

std::optional<std::string> fixtureTypeHeadRefusal(std::string_view head) {
  if (head.empty()) return "it is empty";
  if (head.substr(0, kZipStart.size()) != kZipStart) return "it is not a ZIP archive";
  return std::nullopt;
}

std::optional<std::string> fixtureTypeRefusal(std::string_view bytes) {
  if (auto refusal = fixtureTypeHeadRefusal(bytes.substr(0, kFixtureTypeHead))) return refusal;
  const auto archive = zip::ZipReader::openBytes(bytes);
  if (!archive) return "it is not a ZIP archive: " + archive.failure().detail;
  if (!archive->find("description.xml")) return "it holds no description.xml";
  return std::nullopt;
}

}  // namespace kalverin::mvr
