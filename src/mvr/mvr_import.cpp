#include "mvr/mvr_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "mvr/file_bytes.h"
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

// A regular file opened for writing, replacing one; never through a link or onto a folder.
Descriptor openRegularFile(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (!ec && fs::exists(status) && !fs::is_regular_file(status)) return Descriptor(-1);
  return Descriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
}

bool writeRegularFile(const fs::path& path, const Bytes& bytes) {
  Descriptor file = openRegularFile(path);
  if (file.get() < 0) return false;
  const bool written = writeAll(file.get(), bytes.data(), bytes.size());
  return file.close() && written;
}

// Reads members against the cap on all bytes unpacked from one archive: once a
// member would pass it, nothing more is read and the import is stopped.
class Unpacker {
 public:
  // `used`: the bytes already taken out of the archive.
  Unpacker(const ZipReader& archive, const ImportLimits& limits, std::uint64_t used)
      : archive_(archive), limits_(limits), used_(used) {}

  // The member's bytes; nothing when it is missing, unreadable, larger than a file may be, or over the total.
  std::optional<Bytes> read(const std::string& name, std::uint64_t limit) {
    const auto index = archive_.find(name);
    if (!index || overTotal_) return std::nullopt;
    auto member = archive_.openMember(*index);
    auto* opened = std::get_if<zip::ZipMember>(&member);
    if (opened == nullptr) return std::nullopt;
    auto bytes = opened->readAll(limit);
    auto* read = std::get_if<Bytes>(&bytes);
    if (read == nullptr) return std::nullopt;
    used_ += read->size();
    if (used_ > limits_.totalUnpacked) {
      overTotal_ = true;
      return std::nullopt;
    }
    return std::move(*read);
  }

  std::optional<Bytes> readFile(const std::string& name) { return read(name, limits_.unpackedFile); }

  bool overTotal() const { return overTotal_; }

 private:
  const ZipReader& archive_;
  const ImportLimits& limits_;
  std::uint64_t used_;
  bool overTotal_ = false;
};

void keepArchiveCopy(const std::string& filePath, const std::string& folder, int source) {
  std::string name = withValidUtf8(fs::path(filePath).filename().string());
  if (name.empty()) name = "show.mvr";
  std::error_code ec;
  fs::create_directories(folder, ec);
  Descriptor copy = openRegularFile(fs::path(folder) / name);
  if (copy.get() >= 0) copyAll(source, copy.get());
}

std::string asciiLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool endsWithGdtf(const std::string& name) {
  const std::string lower = asciiLower(name);
  return lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".gdtf") == 0;
}

// A regular file (not a link) holding exactly these bytes, compared a chunk at a time.
bool sameBytes(const fs::path& path, const Bytes& bytes) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec)) || fs::file_size(path, ec) != bytes.size()) return false;
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) return false;
  std::uint8_t chunk[1 << 16];
  std::size_t at = 0;
  while (true) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0 && at == bytes.size();
    if (at + static_cast<std::size_t>(got) > bytes.size() || std::memcmp(chunk, bytes.data() + at, got) != 0) return false;
    at += static_cast<std::size_t>(got);
  }
}

struct SharedName {
  std::string fileName;
  bool alreadyThere;  // a file of that name holds the same bytes
};

// The name under which a file lands in a folder other imports share: its own when
// that is free or holds the same bytes, else the next free "name-N.ext".
std::optional<SharedName> sharedFileName(const fs::path& folder, const std::string& fileName, const Bytes& bytes) {
  const fs::path plain(fileName);
  for (int n = 1; n < 10000; ++n) {
    const std::string candidate =
        n == 1 ? fileName : plain.stem().string() + "-" + std::to_string(n) + plain.extension().string();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder / candidate, ec))) return SharedName{candidate, false};
    if (sameBytes(folder / candidate, bytes)) return SharedName{candidate, true};
  }
  return std::nullopt;
}

// Unpacks the members into the folder without their folders, reusing a file of
// equal bytes; gives each member written under a name other than its own with that name.
std::map<std::string, std::string> unpackShared(Unpacker& unpacker, const std::vector<std::string>& members,
                                                const std::string& folder) {
  std::map<std::string, std::string> renamed;
  for (const auto& name : members) {
    const auto fileName = plainFileName(name);
    if (!fileName) continue;
    const auto bytes = unpacker.readFile(name);
    if (!bytes) continue;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const auto target = sharedFileName(folder, *fileName, *bytes);
    if (!target) continue;
    const bool placed = target->alreadyThere || writeRegularFile(fs::path(folder) / target->fileName, *bytes);
    if (placed && target->fileName != *fileName) renamed[name] = target->fileName;
  }
  return renamed;
}

std::vector<std::string> fixtureTypeMembers(const ZipReader& archive) {
  std::vector<std::string> names;
  for (std::uint64_t i = 0; i < archive.memberCount(); ++i) {
    const std::string name = archive.memberName(i);
    if (endsWithGdtf(name) && std::holds_alternative<zip::ZipMember>(archive.openMember(i))) names.push_back(name);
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
  std::map<std::string, std::string> byKey;
  for (const auto& [member, target] : renamed) byKey[specKey(member)] = target;
  for (auto& object : objects)
    if (object.gdtfSpec)
      if (const auto it = byKey.find(specKey(*object.gdtfSpec)); it != byKey.end()) object.gdtfSpec = it->second;
}

void renameModels(std::vector<ImportedObject>& objects, const std::map<std::string, std::string>& renamed) {
  for (auto& object : objects) {
    for (auto& instance : object.geometries)
      if (const auto it = renamed.find(instance.fileName); it != renamed.end()) instance.fileName = it->second;
    if (!object.geometries.empty()) object.geometryFile = object.geometries.front().fileName;
  }
}

}  // namespace

std::optional<std::string> plainFileName(std::string_view archiveName) {
  const auto separator = archiveName.find_last_of("/\\");
  const std::string_view last = separator == std::string_view::npos ? archiveName : archiveName.substr(separator + 1);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  return std::string(last);
}

ImportMvrResult importMvr(const std::string& filePath, const ImportFolders& folders, const ImportProgress& progress,
                          const ImportLimits& limits) {
  progress("preparing", std::nullopt, std::nullopt);
  std::string readError;
  const Descriptor source = openForReading(filePath, &readError);
  if (source.get() < 0) return failure("Cannot read file: " + readError);
  if (folders.mvr) keepArchiveCopy(filePath, *folders.mvr, source.get());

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
  const std::string_view xml(reinterpret_cast<const char*>(xmlBytes.data()), xmlBytes.size());
  if (!text::isValidUtf8(xml)) return failure("Cannot read XML: stream did not contain valid UTF-8");
  Unpacker unpacker(*archive, limits, xmlBytes.size());

  progress("extracting", std::nullopt, std::nullopt);
  std::map<std::string, std::string> renamedTypes;
  if (folders.gdtf) renamedTypes = unpackShared(unpacker, fixtureTypeMembers(*archive), *folders.gdtf);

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
    const auto renamed = unpackShared(unpacker, members, *folders.models);
    renameModels(scene.objects, renamed);
    placeKeptMembers(scene, [&](const std::string& member) -> std::optional<std::string> {
      if (!archive->find(member)) return std::nullopt;
      const auto target = renamed.find(member);
      auto file = target != renamed.end() ? std::optional(target->second) : plainFileName(member);
      std::error_code ec;
      if (!file || !fs::is_regular_file(fs::path(*folders.models) / *file, ec)) return std::nullopt;
      return file;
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
  result.skippedTypes = std::move(scene.skippedTypes);
  if (result.fixtureCount == 0 && result.layerCount == 0) {
    result.error = "no scene objects could be reconstructed";
    return result;
  }
  result.success = true;
  result.objects = std::move(scene.objects);
  result.positions = std::move(scene.positions);
  result.kept = std::move(scene.kept);
  result.notUsed = std::move(scene.notUsed);
  return result;
}

}  // namespace kalverin::mvr
