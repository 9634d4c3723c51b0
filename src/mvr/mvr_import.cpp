#include "mvr/mvr_import.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "mvr/archive_names.h"
#include "mvr/file_bytes.h"
#include "mvr/shared_folder.h"
#include "mvr/staged_files.h"
#include "text/utf8_sequence.h"
#include "zip/zip_reader.h"

namespace kalverin::mvr {
namespace {

namespace fs = std::filesystem;
using zip::Bytes;
using zip::ZipReader;

ImportMvrResult failure(std::string error) {
  ImportMvrResult result;
  result.error = std::move(error);
  return result;
}

// Each byte that starts no valid sequence becomes U+FFFD.
std::string withValidUtf8(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const text::Utf8Sequence sequence = text::utf8SequenceAt(text, i);
    out += sequence.valid ? text.substr(i, sequence.length) : std::string("\xEF\xBF\xBD");
    i += sequence.valid ? sequence.length : 1;
  }
  return out;
}

std::string notUnpacked(const std::string& member, const std::string& reason) {
  return "Archive member " + quotedName(member) + " was not unpacked: " + reason;
}

// Reads members against the cap on all bytes unpacked from one archive: once a
// member would pass it, nothing more is read and the import is stopped.
class Unpacker {
 public:
  // `used`: the bytes already taken out of the archive.
  Unpacker(const ZipReader& archive, const ImportLimits& limits, std::uint64_t used)
      : archive_(archive), limits_(limits), used_(used) {}

  // The member's bytes; nothing when it is missing, over the total, or cannot be read (then
  // with the reason in `why`: damaged, encrypted, larger than a file may be).
  std::optional<Bytes> readFile(const std::string& name, std::string& why) {
    const auto index = archive_.find(name);
    if (!index || overTotal_) return std::nullopt;
    auto member = archive_.openMember(*index);
    auto* opened = std::get_if<zip::ZipMember>(&member);
    if (opened == nullptr) {
      why = std::get<std::string>(member);
      return std::nullopt;
    }
    auto bytes = opened->readAll(limits_.unpackedFile);
    if (auto* error = std::get_if<std::string>(&bytes)) {
      why = *error;
      return std::nullopt;
    }
    used_ += std::get<Bytes>(bytes).size();
    overTotal_ = used_ > limits_.totalUnpacked;
    if (overTotal_) return std::nullopt;
    return std::move(std::get<Bytes>(bytes));
  }

  bool overTotal() const { return overTotal_; }

 private:
  const ZipReader& archive_;
  const ImportLimits& limits_;
  std::uint64_t used_;
  bool overTotal_ = false;
};

std::string asciiLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool endsWithGdtf(const std::string& name) {
  const std::string lower = asciiLower(name);
  return lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".gdtf") == 0;
}

// Stages `content` in the shared folder under the name `fileName` leads to; that name in
// `placedAs`, or the error text.
std::optional<std::string> placeShared(SharedFolder& folder, StagedFiles& staged, const std::string& fileName,
                                       Content& content, SharedFolder::Later later, std::string& placedAs) {
  if (auto error = staged.makeFolder(folder.path())) return error;
  const auto place = folder.place(fileName, content, later);
  placedAs = place.fileName;
  if (place.placing == SharedFolder::Placing::Reuse) return std::nullopt;
  return staged.write(folder.path() / place.fileName, content, place.placing == SharedFolder::Placing::ReplacePartial);
}

bool sameFolder(const fs::path& a, const fs::path& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Keeps a copy of the archive's first `size` bytes in `folder`, unless the archive lies there already.
std::optional<std::string> keepArchiveCopy(const std::string& filePath, int source, std::uint64_t size,
                                           const std::string& folder, const IsIndexed& isIndexed,
                                           StagedFiles& staged) {
  const fs::path path(filePath);
  if (sameFolder(path.has_parent_path() ? path.parent_path() : fs::path("."), folder)) return std::nullopt;
  std::string name = withValidUtf8(path.filename().string());
  if (name.empty()) name = "show.mvr";
  SharedFolder kept(folder, isIndexed);
  FileContent content(source, size);
  std::string placedAs;
  return placeShared(kept, staged, fittedFileName(name), content, SharedFolder::Later::NotLooked, placedAs);
}

// Unpacks the members into the folder without their folders, reusing a file of equal
// bytes; gives each member placed under a name other than its own with that name in
// `renamed`, and each member placed in `placed` when given. A member that cannot be unpacked is told in `warnings`; a file that cannot
// be written fails the import with the text given back.
std::optional<std::string> unpackShared(Unpacker& unpacker, const std::vector<std::string>& members,
                                        SharedFolder& folder, StagedFiles& staged,
                                        std::map<std::string, std::string>& renamed,
                                        std::vector<std::string>& warnings,
                                        std::set<std::string>* placed = nullptr) {
  for (const auto& name : members) {
    const auto plain = plainFileName(name);
    if (!plain) {
      warnings.push_back(notUnpacked(name, "its name ends in no file name"));
      continue;
    }
    std::string why;
    const auto bytes = unpacker.readFile(name, why);
    if (!bytes) {
      if (!why.empty()) warnings.push_back(notUnpacked(name, why));
      continue;
    }
    const std::string fileName = fittedFileName(*plain);
    if (fileName != *plain)
      warnings.push_back("Archive member " + quotedName(name) + " was unpacked as " + quotedName(fileName) +
                         ": its name is longer than " + std::to_string(kFileNameLimit) + " bytes");
    BytesContent content(zip::textOf(*bytes));
    std::string placedAs;
    if (auto error = placeShared(folder, staged, fileName, content, SharedFolder::Later::Found, placedAs)) return error;
    if (placedAs != *plain) renamed[name] = placedAs;
    if (placed) placed->insert(name);
  }
  return std::nullopt;
}

std::vector<std::string> fixtureTypeMembers(const ZipReader& archive) {
  std::vector<std::string> names;
  for (std::uint64_t i = 0; i < archive.memberCount(); ++i) {
    std::string name = archive.memberName(i);
    if (endsWithGdtf(name)) names.push_back(std::move(name));
  }
  return names;
}

// How a spec finds its fixture-type file: the last component, without ".gdtf", in lower case.
std::string specKey(const std::string& spec) {
  std::string name = plainFileName(spec).value_or(spec);
  if (endsWithGdtf(name)) name.resize(name.size() - 5);
  return asciiLower(name);
}

void renameFixtureTypes(std::vector<ImportedObject>& objects, const std::map<std::string, std::string>& renamed) {
  if (renamed.empty()) return;
  std::map<std::string, std::string> byKey;
  for (const auto& [member, target] : renamed) byKey[specKey(member)] = target;
  for (auto& object : objects)
    if (object.gdtfSpec)
      if (const auto it = byKey.find(specKey(*object.gdtfSpec)); it != byKey.end()) object.gdtfSpec = it->second;
}

void renameModels(std::vector<ImportedObject>& objects, const std::map<std::string, std::string>& renamed) {
  if (renamed.empty()) return;
  for (auto& object : objects) {
    for (auto& instance : object.geometries)
      if (const auto it = renamed.find(instance.fileName); it != renamed.end()) instance.fileName = it->second;
    if (!object.geometries.empty()) object.geometryFile = object.geometries.front().fileName;
  }
}

}  // namespace

// Nothing is written before the archive and its scene description are known to be readable,
// and everything written stays under temporary names until the import has succeeded.
ImportMvrResult importMvr(const std::string& filePath, const ImportFolders& folders, const ImportProgress& progress,
                          const ImportLimits& limits) {
  progress("preparing", std::nullopt, std::nullopt);
  std::string readError;
  const Descriptor source = openForReading(filePath, &readError);
  if (source.get() < 0) return failure("Cannot read file: " + readError);
  struct stat status {};
  const std::uint64_t size = ::fstat(source.get(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;

  auto opened = ZipReader::open(filePath);
  auto* archive = std::get_if<ZipReader>(&opened);
  if (archive == nullptr) return failure("file is not a valid MVR archive");
  const auto index = archive->find("GeneralSceneDescription.xml");
  auto member = index ? archive->openMember(*index) : std::variant<zip::ZipMember, std::string>(std::string());
  auto* description = std::get_if<zip::ZipMember>(&member);
  if (description == nullptr) return failure("file is not a valid MVR archive: GeneralSceneDescription.xml not found");
  auto read = description->readAll(limits.sceneDescription);
  if (auto* error = std::get_if<std::string>(&read)) return failure("Cannot read XML: " + *error);
  const Bytes& xmlBytes = std::get<Bytes>(read);
  const std::string_view xml = zip::textOf(xmlBytes);
  if (!text::isValidUtf8(xml)) return failure("Cannot read XML: stream did not contain valid UTF-8");
  Unpacker unpacker(*archive, limits, xmlBytes.size());

  progress("extracting", std::nullopt, std::nullopt);
  StagedFiles staged;
  std::vector<std::string> unpackWarnings;
  if (folders.mvr)
    if (auto error = keepArchiveCopy(filePath, source.get(), size, *folders.mvr, folders.isIndexed, staged))
      return failure(*error);
  std::map<std::string, std::string> renamedTypes;
  if (folders.gdtf) {
    SharedFolder gdtf(*folders.gdtf, folders.isIndexed);
    if (auto error = unpackShared(unpacker, fixtureTypeMembers(*archive), gdtf, staged, renamedTypes, unpackWarnings))
      return failure(*error);
  }

  std::uint32_t total = 0;
  std::uint32_t count = 0;
  SceneParseOutput scene = parse_gsd_xml_reporting(xml, [&](const std::string& type) {
    if (!is_counted_scene_kind(type)) return;
    ++count;
    if (total != 0 && (count == 1 || count % 25 == 0 || count == total)) progress("parsing", count, total);
  }, [&](std::uint32_t counted) {
    total = counted;
    progress("parsing", 0, total);
  });
  if (scene.tooManyInstances)
    return failure("file refused: its symbols expand to more than " + std::to_string(kSceneInstanceLimit) +
                   " model instances");
  renameFixtureTypes(scene.objects, renamedTypes);

  if (folders.models) {
    std::set<std::string> wanted = scene.referencedModels;
    addKeptMemberNames(scene, wanted);
    const std::vector<std::string> members(wanted.begin(), wanted.end());
    SharedFolder models(*folders.models, folders.isIndexed);
    std::map<std::string, std::string> renamedModels;
    std::set<std::string> placedModels;
    if (auto error = unpackShared(unpacker, members, models, staged, renamedModels, unpackWarnings, &placedModels))
      return failure(*error);
    renameModels(scene.objects, renamedModels);
    placeKeptMembers(scene, [&](const std::string& member) -> std::optional<std::string> {
      if (!placedModels.contains(member)) return std::nullopt;
      const auto target = renamedModels.find(member);
      return target != renamedModels.end() ? std::optional(target->second) : plainFileName(member);
    });
  }
  if (unpacker.overTotal())
    return failure("Cannot import: the archive unpacks to more than " +
                   std::to_string(limits.totalUnpacked >> 20) + " MiB");

  ImportMvrResult result;
  for (const auto& object : scene.objects) {
    result.fixtureCount += object.type == "MVRFixture";
    result.layerCount += object.type == "MVRLayer";
  }
  result.warnings = std::move(scene.warnings);
  result.warnings.insert(result.warnings.end(), unpackWarnings.begin(), unpackWarnings.end());
  result.skippedTypes = std::move(scene.skippedTypes);
  if (result.fixtureCount == 0 && result.layerCount == 0) {
    result.error = "no scene objects could be reconstructed";
    return result;
  }
  if (auto error = staged.commit()) return failure(*error);
  result.success = true;
  result.objects = std::move(scene.objects);
  result.positions = std::move(scene.positions);
  result.kept = std::move(scene.kept);
  result.notUsed = std::move(scene.notUsed);
  return result;
}

}  // namespace kalverin::mvr
