/*
 * Answers the archive commands by opening a ZIP file through openArchive and then listing its
 * members, sending the bytes of one, or turning its description.xml into a simplified document.
 * The archive is opened afresh for each call, so the commands share no state and may come in any
 * order. Member and primitive bytes leave as sealed bytes beside a small JSON object.
 * descriptionText also serves the check of downloaded files, so a change to its failures shows
 * there too.
 */
#include "commands/gdtf.h"

#include "commands/file_io.h"
#include "commands/utf8.h"

#include "gdtf/simplified_document.h"
#include "zip/zip_reader.h"

namespace kalverin {
namespace {

using zip::Bytes;
using zip::ZipReader;

// The archive, or the rejection text of why it cannot be opened.
Result<ZipReader> openArchive(const std::string& path) {
  auto opened = ZipReader::open(path);
  if (!opened) {
    const Failure& failure = opened.failure();
    // A file that cannot be opened gets its own phrase; every other status is reported as an
    // archive that cannot be read.
    bool file = failure.status == FailureStatus::CannotOpen;
    return Failure{(file ? "Failed to open GDTF file: " : "Failed to read GDTF archive: ") + failure.detail};
  }
  return std::move(*opened);
}

Answer fileResponse(SealedBytes bytes) {
  // The third argument names the key, null in the JSON itself, that the bytes belong to.
  return Answer::withBytes({{"success", true}, {"data", nullptr}, {"error", nullptr}}, "data", std::move(bytes));
}

struct ArchivePathArgs {
  std::string path;
};

struct MemberArgs {
  std::string gdtfPath;
  std::string filePath;
};

struct PrimitiveArgs {
  std::string name;
  AppHandle* app = nullptr;
};

std::vector<ArgField<ArchivePathArgs>> archivePathFields() {
  return {arg<ArgKind::Path>("path", &ArchivePathArgs::path)};
}

// Searching backwards from position 0 can match only at the start, so the rest of the name is not
// scanned.
bool startsWith(const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; }

// Model, wheel and thumbnail members that cannot be opened (encrypted, an unknown method)
// are left out of the lists and named under "unreadable" with the reason.
Answer extractGdtfResources(const ArchivePathArgs& args) {
  const auto& path = args.path;
  auto archive = openArchive(path);
  if (!archive) return Answer::error(archive.failure());
  const auto& reader = *archive;
  Json models = Json::array(), wheels = Json::array(), thumbnail = nullptr, unreadable = Json::array();
  for (std::uint64_t i = 0, n = reader.memberCount(); i < n; ++i) {
    auto name = reader.memberName(i);
    // Both prefixes are seven characters long, so a shorter name can match neither, and a folder
    // entry such as "models/" is not listed as a model.
    bool file = name.size() >= 7 && !zip::isDirectoryName(name);
    bool isModel = file && startsWith(name, "models/"), isWheel = file && startsWith(name, "wheels/");
    bool isThumbnail = name == "thumbnail.png" || name == "thumbnail.svg";
    if (!isModel && !isWheel && !isThumbnail) continue;
    // Opened only to learn whether it can be; nothing is read from the member here.
    auto member = reader.openMember(i);
    if (!member) {
      unreadable.push_back({{"name", name}, {"reason", member.failure().detail}});
      continue;
    }
    if (isModel) models.push_back(name);
    if (isWheel) wheels.push_back(name);
    // When an archive holds both thumbnail files, the later one in member order wins.
    if (isThumbnail) thumbnail = name;
  }
  // Nothing is unpacked to disk, so extractDir is the archive's own path, and textures is always
  // an empty list.
  return Answer::value(
      {{"success", true},
       {"extractDir", path},
       {"resources", {{"models", models}, {"wheels", wheels}, {"textures", Json::array()}, {"thumbnail", thumbnail}}},
       {"unreadable", unreadable},
       {"error", nullptr}});
}

Answer readGdtfFile(const MemberArgs& args) {
  auto archive = openArchive(args.gdtfPath);
  if (!archive) return Answer::error(archive.failure());
  auto index = archive->find(args.filePath);
  if (!index) return Answer::error("File not found in GDTF: " + ZipReader::notFoundText());
  auto member = archive->openMember(*index);
  // A member that is found but cannot be opened gets the same phrase as an absent one; only the
  // detail tells them apart.
  if (!member) return Answer::error("File not found in GDTF: " + member.failure().detail);
  // Streamed into a memory file: memory grows with the member, not with a copy of it.
  const std::string readFailed = "Failed to read file from GDTF: ";
  auto out = SealedBytesWriter::open();
  if (!out) return Answer::error(readFailed + out.failure().detail);
  // The lambda returns append's result to readTo, so the reading side learns of a failed write.
  if (auto read = member->readTo([&out](std::string_view piece) { return out->append(piece); }); !read)
    return Answer::error(readFailed + read.failure().detail);
  // Sealing gives up the writer, so out must not be used after this.
  auto bytes = std::move(*out).seal();
  if (!bytes) return Answer::error(readFailed + bytes.failure().detail);
  return fileResponse(std::move(*bytes));
}

// The answer's memory file, taking the document as it is written.
class AnswerFileSink : public gdtf::DocumentSink {
 public:
  // The sink only borrows the file, which must outlive it.
  explicit AnswerFileSink(AnswerFile& file) : file_(file) {}
  void write(std::string_view piece) override { file_.write(piece); }

 private:
  AnswerFile& file_;
};

Answer parseGdtfFile(const ArchivePathArgs& args) {
  auto archive = openArchive(args.path);
  if (!archive) return Answer::error(archive.failure());
  auto text = descriptionText(*archive);
  if (!text) {
    const Failure& failure = text.failure();
    // descriptionText leaves the detail empty for NotFound, so that case needs a full sentence of
    // its own.
    return Answer::error(failure.status == FailureStatus::NotFound ? "description.xml not found in GDTF file"
                                                                    : "Failed to read description.xml: " + failure.detail);
  }
  return simplifiedAnswer(zip::textOf(*text));
}

// Names stay inside the primitive folder: relative, without "..", NUL or backslash.
bool isSafePrimitiveName(const std::string& name) {
  // An absolute name would replace the folder when the two are joined, and a NUL would end the
  // name early for the system. The test for ".." looks at the raw text, so "a..b" is refused as
  // well, while "sub/cube" passes because inner slashes are allowed.
  return name.find("..") == std::string::npos && !name.starts_with('/') && name.find('\0') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

Answer readPrimitiveModel(const PrimitiveArgs& args) {
  const auto& name = args.name;
  if (!isSafePrimitiveName(name)) return Answer::error("Invalid primitive model name: " + name);
  auto resources = args.app->resourceDir();
  // Without this test the join below would give a relative path, looked up from the current
  // folder.
  if (resources.empty()) {
    return Answer::error("Failed to resolve primitive resource '" + name + "': the resource folder is not known");
  }
  auto bytes = readFileSealed(resources / "gdtf-primitives" / name);
  if (!bytes) return Answer::error("Failed to read primitive model '" + name + "': " + bytes.failure().detail);
  return fileResponse(std::move(*bytes));
}

}  // namespace

Result<Bytes> descriptionText(const ZipReader& reader) {
  const Failure missing{"", std::nullopt, FailureStatus::NotFound};
  auto index = reader.find("description.xml");
  if (!index) return missing;
  auto member = reader.openMember(*index);
  // The member's own failure is dropped, so callers cannot tell a description that will not open
  // from one that is absent.
  if (!member) return missing;
  auto bytes = member->readAll();
  // Checked here because simplifiedAnswer relies on valid UTF-8. A failed read skips the check and
  // is returned with its own reason.
  if (bytes && !isValidUtf8(zip::textOf(*bytes))) return Failure{"stream did not contain valid UTF-8"};
  return bytes;
}

// Written into its memory file as the document is, the document escaped as the `data` text
// while it is written: the answer is never held as a tree or a second text.
Answer simplifiedAnswer(std::string_view descriptionXml) {
  auto file = AnswerFile::open();
  if (!file) return Answer::error(file.failure());
  AnswerFileSink sink(*file);
  // The JSON object is written by hand in three parts: this one leaves the data string open, the
  // document fills it, and the last one closes the quote and the object. The document must be
  // escaped on the way, or its first quote would end the string early.
  sink.write(R"({"success":true,"data":")");
  // A failure here returns before the file becomes an answer, so the half-written JSON is never
  // sent.
  if (auto written = gdtf::writeSimplifiedDocument(descriptionXml, sink, true); !written)
    return Answer::error(written.failure());
  sink.write(R"(","error":null})");
  return std::move(*file).answer();
}

CommandFamily gdtfCommands() {
  return {
      // Off the GUI thread, so the window keeps painting while archives and large members are read.
      command<ArchivePathArgs>("extract_gdtf_resources", Runs::Archive, archivePathFields(), extractGdtfResources),
      command<MemberArgs>("read_gdtf_file", Runs::Archive,
                          {arg<ArgKind::Path>("gdtfPath", &MemberArgs::gdtfPath),
                           arg<ArgKind::Path>("filePath", &MemberArgs::filePath)},
                          readGdtfFile),
      command<PrimitiveArgs>("read_primitive_model", Runs::Archive,
                             {arg<ArgKind::Path>("name", &PrimitiveArgs::name), arg<ArgKind::App>(&PrimitiveArgs::app)},
                             readPrimitiveModel),
      command<ArchivePathArgs>("parse_gdtf_file", Runs::Archive, archivePathFields(), parseGdtfFile),
  };
}

}  // namespace kalverin
