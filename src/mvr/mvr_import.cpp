#include "mvr/mvr_import.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

#include "mvr/archive_names.h"
#include "files/file_bytes.h"
#include "mvr/fixture_type_file.h"
#include "mvr/named_model_files.h"
#include "mvr/own_records.h"
#include "mvr/shared_folder.h"
#include "mvr/staged_files.h"
#include "text/ascii_lower.h"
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

  // The member's bytes. Fails NotFound, without a text, when it is missing or over the total;
  // else with the reason it cannot be read (damaged, encrypted, larger than a file may be).
  Result<Bytes> readFile(const std::string& name) {
    const Failure notRead{"", std::nullopt, FailureStatus::NotFound};
    const auto index = archive_.find(name);
    if (!index || overTotal_) return notRead;
    auto member = archive_.openMember(*index);
    if (!member) return member.failure();
    auto bytes = member->readAll(limits_.unpackedFile);
    if (!bytes) return bytes;
    used_ += bytes->size();
    overTotal_ = used_ > limits_.totalUnpacked;
    if (overTotal_) return notRead;
    return bytes;
  }

  // The member's first `count` bytes, all of a shorter one; nothing when it cannot be read
  // (reading it whole then tells why).
  std::optional<std::string> head(const std::string& name, std::size_t count) {
    const auto index = archive_.find(name);
    if (!index || overTotal_) return std::nullopt;
    auto member = archive_.openMember(*index);
    if (!member) return std::nullopt;
    std::string head;
    const Failure enough{"enough"};
    const auto read = member->readTo(
        [&](std::string_view piece) -> Result<void> {
          head.append(piece.substr(0, count - head.size()));
          if (head.size() == count) return enough;
          return {};
        },
        limits_.unpackedFile);
    if (!read && read.failure().detail != enough.detail) return std::nullopt;
    return head;
  }

  bool overTotal() const { return overTotal_; }

 private:
  const ZipReader& archive_;
  const ImportLimits& limits_;
  std::uint64_t used_;
  bool overTotal_ = false;
};

bool endsWithGdtf(const std::string& name) {
  const std::string lower = text::asciiLower(name);
  return lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".gdtf") == 0;
}

// Stages `content` in the shared folder under the name `fileName` leads to, which it gives.
Result<std::string> placeShared(SharedFolder& folder, StagedFiles& staged, const std::string& fileName,
                                Content& content, SharedFolder::Later later) {
  if (auto made = staged.makeFolder(folder.path()); !made) return made.failure();
  auto place = folder.place(fileName, content, later);
  if (place.placing == SharedFolder::Placing::Reuse) return std::move(place.fileName);
  const bool replace = place.placing == SharedFolder::Placing::ReplacePartial;
  if (auto written = staged.write(folder.path() / place.fileName, content, replace); !written) return written.failure();
  return std::move(place.fileName);
}

bool sameFolder(const fs::path& a, const fs::path& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Keeps a copy of the archive's first `size` bytes in `folder`, unless the archive lies there already.
Result<void> keepArchiveCopy(const std::string& filePath, int source, std::uint64_t size, const std::string& folder,
                             const IsIndexed& isIndexed, StagedFiles& staged) {
  const fs::path path(filePath);
  if (sameFolder(path.has_parent_path() ? path.parent_path() : fs::path("."), folder)) return {};
  std::string name = withValidUtf8(path.filename().string());
  if (name.empty()) name = "show.mvr";
  SharedFolder kept(folder, isIndexed);
  FileContent content(source, size);
  if (auto placed = placeShared(kept, staged, fittedFileName(name), content, SharedFolder::Later::NotLooked); !placed)
    return placed.failure();
  return {};
}

// Looks at a member's bytes before it is placed; true passes the member over.
using Inspect = std::function<bool(const std::string& member, const Bytes& bytes)>;

// Unpacks the members into the folder without their folders, reusing a file of equal bytes;
// gives each member placed with its file's name in `placed`. A member that cannot be unpacked
// is told in `warnings`; a file that cannot be written fails the import with the failure given back.
Result<void> unpackShared(Unpacker& unpacker, const std::vector<std::string>& members, SharedFolder& folder,
                          StagedFiles& staged, std::map<std::string, std::string>& placed,
                          std::vector<std::string>& warnings, const Inspect& inspect = {}) {
  for (const auto& name : members) {
    const auto plain = plainFileName(name);
    if (!plain) {
      warnings.push_back(notUnpacked(name, "its name ends in no file name"));
      continue;
    }
    const auto bytes = unpacker.readFile(name);
    if (!bytes) {
      if (bytes.failure().status != FailureStatus::NotFound) warnings.push_back(notUnpacked(name, bytes.failure().detail));
      continue;
    }
    if (inspect && inspect(name, *bytes)) continue;
    const std::string fileName = fittedFileName(*plain);
    if (fileName != *plain)
      warnings.push_back("Archive member " + quotedName(name) + " was unpacked as " + quotedName(fileName) +
                         ": its name is longer than " + std::to_string(kFileNameLimit) + " bytes");
    BytesContent content(zip::textOf(*bytes));
    auto placedAs = placeShared(folder, staged, fileName, content, SharedFolder::Later::Found);
    if (!placedAs) return placedAs.failure();
    placed[name] = std::move(*placedAs);
  }
  return {};
}

// The members placed under a name other than their own, with that name.
std::map<std::string, std::string> renamedIn(const std::map<std::string, std::string>& placed) {
  std::map<std::string, std::string> renamed;
  for (const auto& [member, file] : placed)
    if (file != plainFileName(member)) renamed[member] = file;
  return renamed;
}

// The members named *.gdtf that are no fixture-type file: the first few by name, then how many more.
class NotFixtureTypes {
 public:
  void add(const std::string& member, const std::string& reason) {
    if (count_++ < kNamed) named_.push_back("Archive member " + quotedName(member) + " is not a GDTF file: " + reason);
  }

  void addTo(std::vector<std::string>& warnings) const {
    warnings.insert(warnings.end(), named_.begin(), named_.end());
    if (count_ > kNamed)
      warnings.push_back("\u2026 and " + std::to_string(count_ - kNamed) +
                         " more archive members named *.gdtf are not GDTF files");
  }

 private:
  static constexpr std::size_t kNamed = 10;
  std::size_t count_ = 0;
  std::vector<std::string> named_;
};

std::vector<std::string> fixtureTypeMembers(const ZipReader& archive) {
  std::vector<std::string> names;
  for (std::uint64_t i = 0; i < archive.memberCount(); ++i) {
    std::string name = archive.memberName(i);
    if (endsWithGdtf(name)) names.push_back(std::move(name));
  }
  return names;
}

// Only a ZIP archive holding description.xml goes into the fixture library: a member that
// begins otherwise is passed over without being read whole.
Result<void> unpackFixtureTypes(Unpacker& unpacker, const ZipReader& archive, SharedFolder& folder,
                                StagedFiles& staged, std::map<std::string, std::string>& placed,
                                std::vector<std::string>& warnings) {
  NotFixtureTypes refused;
  std::vector<std::string> candidates;
  for (auto& name : fixtureTypeMembers(archive)) {
    const auto head = unpacker.head(name, kFixtureTypeHead);
    const auto looked = head ? checkFixtureTypeHead(*head) : Result<void>();
    if (!looked) refused.add(name, looked.failure().detail);
    else candidates.push_back(std::move(name));
  }
  auto unpacked = unpackShared(unpacker, candidates, folder, staged, placed, warnings,
                               [&](const std::string& member, const Bytes& bytes) {
                                 const auto checked = checkFixtureType(zip::textOf(bytes));
                                 if (!checked) refused.add(member, checked.failure().detail);
                                 return !checked;
                               });
  refused.addTo(warnings);
  return unpacked;
}

// How a spec finds its fixture-type file: the last component, without ".gdtf", in lower case.
std::string specKey(const std::string& spec) {
  std::string name = plainFileName(spec).value_or(spec);
  if (endsWithGdtf(name)) name.resize(name.size() - 5);
  return text::asciiLower(name);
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

bool usedByAnObject(const std::vector<ImportedObject>& objects, const std::string& model) {
  for (const auto& object : objects)
    for (const auto& instance : object.geometries)
      if (instance.fileName == model) return true;
  return false;
}

// Our own records of the scene, when the archive holds them. A model file that stood only for
// shapes drawn from them is not unpacked.
void readOwnRecords(Unpacker& unpacker, SceneParseOutput& scene, std::vector<std::string>& warnings) {
  const auto bytes = unpacker.readFile(ownRecordsMember());
  if (!bytes) {
    if (bytes.failure().status != FailureStatus::NotFound)
      warnings.push_back("Archive member " + quotedName(ownRecordsMember()) + " not read: " + bytes.failure().detail);
    return;
  }
  for (const auto& model : applyOwnRecords(zip::textOf(*bytes), scene.objects, warnings))
    if (!usedByAnObject(scene.objects, model)) scene.referencedModels.erase(model);
}

}  // namespace

// Nothing is written before the archive and its scene description are known to be readable,
// and everything written stays under temporary names until the import has succeeded.
ImportMvrResult importMvr(const std::string& filePath, const ImportFolders& folders, const ImportProgress& progress,
                          const ImportLimits& limits) {
  progress("preparing", std::nullopt, std::nullopt);
  const Result<Descriptor> source = openForReading(filePath);
  if (!source) return failure("Cannot read file: " + source.failure().detail);
  struct stat status {};
  const std::uint64_t size = ::fstat(source->get(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;

  auto archive = ZipReader::open(filePath);
  if (!archive) return failure("file is not a valid MVR archive");
  const auto index = archive->find("GeneralSceneDescription.xml");
  auto description = index ? archive->openMember(*index) : Result<zip::ZipMember>(Failure{});
  if (!description) return failure("file is not a valid MVR archive: GeneralSceneDescription.xml not found");
  auto read = description->readAll(limits.sceneDescription);
  if (!read) return failure("Cannot read XML: " + read.failure().detail);
  const Bytes& xmlBytes = *read;
  const std::string_view xml = zip::textOf(xmlBytes);
  if (!text::isValidUtf8(xml)) return failure("Cannot read XML: stream did not contain valid UTF-8");
  Unpacker unpacker(*archive, limits, xmlBytes.size());

  progress("extracting", std::nullopt, std::nullopt);
  StagedFiles staged;
  std::vector<std::string> unpackWarnings;
  if (folders.mvr)
    if (auto kept = keepArchiveCopy(filePath, source->get(), size, *folders.mvr, folders.isIndexed, staged); !kept)
      return failure(kept.failure().detail);
  std::map<std::string, std::string> placedTypes;
  if (folders.gdtf) {
    SharedFolder gdtf(*folders.gdtf, folders.isIndexed);
    if (auto unpacked = unpackFixtureTypes(unpacker, *archive, gdtf, staged, placedTypes, unpackWarnings); !unpacked)
      return failure(unpacked.failure().detail);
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
  readOwnRecords(unpacker, scene, unpackWarnings);
  renameFixtureTypes(scene.objects, renamedIn(placedTypes));

  if (folders.models) {
    std::set<std::string> wanted = scene.referencedModels;
    addKeptMemberNames(scene, wanted);
    const std::vector<std::string> members(wanted.begin(), wanted.end());
    SharedFolder models(*folders.models, folders.isIndexed);
    std::map<std::string, std::string> placedModels;
    NamedModelFiles named(*archive);
    const auto inspect = [&](const std::string& member, const Bytes& bytes) {
      if (scene.referencedModels.contains(member)) named.inspect(member, bytes, unpackWarnings);
      return false;
    };
    if (auto unpacked = unpackShared(unpacker, members, models, staged, placedModels, unpackWarnings, inspect); !unpacked)
      return failure(unpacked.failure().detail);
    auto unplaced = unpackShared(unpacker, named.unplaced(placedModels), models, staged, placedModels, unpackWarnings);
    if (!unplaced) return failure(unplaced.failure().detail);
    named.attach(scene.objects, placedModels);
    renameModels(scene.objects, renamedIn(placedModels));
    placeKeptMembers(scene, [&](const std::string& member) -> std::optional<std::string> {
      const auto placed = placedModels.find(member);
      return placed != placedModels.end() ? std::optional(placed->second) : std::nullopt;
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
  if (auto committed = staged.commit(); !committed) return failure(committed.failure().detail);
  result.success = true;
  result.objects = std::move(scene.objects);
  result.positions = std::move(scene.positions);
  result.kept = std::move(scene.kept);
  result.notUsed = std::move(scene.notUsed);
  return result;
}

}  // namespace kalverin::mvr
