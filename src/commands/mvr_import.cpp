/*
 * Runs an MVR import as a command and streams its result out as JSON text. `importMvr` sets up the
 * progress messages, the output folders with their index lookup and the answer file, then passes
 * the import's result to `resultAnswer`. That writes the objects one by one through a single
 * `TextWriter`, draining it into the file on the way, with the smaller lists and totals around
 * them. The helpers all append to that writer, so the order of calls is the order of the keys in
 * the answer.
 */
#include "commands/mvr_import.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "commands/library_indexes.h"
#include "commands/optional_json.h"
#include "json/text_writer.h"
#include "mvr/mvr_import.h"

namespace kalverin {
namespace {

using json::TextWriter;

// An unset value leaves the key out altogether; it is not written as null.
void textIfSet(TextWriter& out, const json::Key& key, const std::optional<std::string>& value) {
  if (value) out.key(key).text(*value);
}

template <std::size_t I>
void writeListedProperty(TextWriter& out, const mvr::ObjectProperties& o) {
  // std::get: clang 14 takes no operator[] with a template's index inside an immediate call.
  static constexpr json::Key key{std::get<I>(mvr::kObjectProperties).answerKey.data()};
  // Each row of the table holds a pointer to an optional member of `ObjectProperties`, in a
  // variant over the possible types; the visit picks the writer call that fits the type.
  std::visit(
      [&](auto member) {
        const auto& value = o.*member;
        if (!value) return;
        out.key(key);
        using Value = std::remove_cvref_t<decltype(*value)>;
        // The types are compared exactly, so `bool` and `std::int64_t` do not mix. Whatever is
        // none of the three goes to `number`, so a new kind of member needs its own branch unless
        // it is a floating-point value.
        if constexpr (std::is_same_v<Value, std::string>) out.text(*value);
        else if constexpr (std::is_same_v<Value, std::int64_t>) out.integer(*value);
        else if constexpr (std::is_same_v<Value, bool>) out.boolean(*value);
        else out.number(*value);
      },
      std::get<I>(mvr::kObjectProperties).member);
}

// The properties of the table that the object holds, under their answer keys.
template <std::size_t... I>
void writeListedProperties(TextWriter& out, const mvr::ObjectProperties& o, std::index_sequence<I...>) {
  (writeListedProperty<I>(out, o), ...);
}

// Writes the key even for an empty list, which gives `[]`.
void textList(TextWriter& out, const json::Key& key, const std::vector<std::string>& texts) {
  out.key(key).beginArray();
  for (const auto& text : texts) out.text(text);
  out.endArray();
}

void writeInstance(TextWriter& out, const mvr::ImportedGeometryInstance& instance) {
  out.beginObject();
  out.key("fileName").text(instance.fileName);
  out.key("matrix").text(instance.matrix);
  out.key("instanceKey").text(instance.instanceKey);
  textIfSet(out, "sourceSymbolUuid", instance.sourceSymbolUuid);
  textIfSet(out, "sourceSymdefUuid", instance.sourceSymdefUuid);
  // Left out when empty, unlike the lists that `textList` writes.
  if (!instance.namedFiles.empty()) {
    out.key("namedFiles").beginArray();
    for (const auto& file : instance.namedFiles)
      out.beginObject().key("name").text(file.name).key("file").text(file.file).endObject();
    out.endArray();
  }
  out.endObject();
}

// Serves both a single object's kept elements and those of the whole result. It would write an
// empty array for an empty list; the callers test for that first and leave the key out.
void writeKept(TextWriter& out, const json::Key& key, const std::vector<mvr::KeptElement>& kept) {
  out.key(key).beginArray();
  for (const auto& element : kept) {
    out.beginObject();
    out.key("name").text(element.name);
    out.key("xml").text(element.xml);
    out.key("members").beginArray();
    for (const auto& member : element.members) {
      out.beginObject().key("name").text(member.name);
      textIfSet(out, "file", member.file);
      out.endObject();
    }
    out.endArray();
    out.endObject();
  }
  out.endArray();
}

void writeObject(TextWriter& out, const mvr::ImportedObject& o) {
  out.beginObject();
  out.key("id").text(o.id);
  // Here the key is always present, with null for an object without a parent, so `textIfSet` would
  // not do.
  out.key("parentId");
  if (o.parentId) out.text(*o.parentId);
  else out.null();
  out.key("name").text(o.name);
  out.key("type").text(o.type);
  out.key("matrix").text(o.matrix);
  // `addresses` and `geometries` are written even when empty, while `sources` and `kept` below
  // appear only with entries.
  out.key("addresses").beginArray();
  for (const auto& a : o.addresses) {
    out.beginObject();
    out.key("universe").unsignedInteger(a.universe);
    out.key("address").unsignedInteger(a.address);
    out.key("breakId").unsignedInteger(a.breakId);
    out.endObject();
  }
  out.endArray();
  textIfSet(out, "geometryFile", o.geometryFile);
  out.key("geometries").beginArray();
  for (const auto& instance : o.geometries) writeInstance(out, instance);
  out.endArray();
  textIfSet(out, "geometrySourceName", o.geometrySourceName);
  if (o.color) {
    out.key("color").beginObject();
    out.key("x").number(o.color->x);
    out.key("y").number(o.color->y);
    out.key("Y").number(o.color->Y);
    out.endObject();
  }
  // Expands to one call for each table index from 0 up, in the table's order, so a new row of a
  // type already handled reaches the answer without a change here.
  writeListedProperties(out, o, std::make_index_sequence<mvr::kObjectProperties.size()>());
  if (!o.sources.empty()) {
    out.key("sources").beginArray();
    for (const auto& source : o.sources) {
      out.beginObject();
      out.key("value").text(source.value);
      out.key("linkedGeometry").text(source.linkedGeometry);
      textIfSet(out, "type", source.type);
      out.endObject();
    }
    out.endArray();
  }
  if (!o.kept.empty()) writeKept(out, "kept", o.kept);
  textIfSet(out, "drawnRecord", o.drawnRecord);
  textIfSet(out, "layerColor", o.layerColor);
  out.endObject();
}

// Written as text into the answer's memory file a piece at a time: a large show's answer is
// never built as a tree nor held whole.
Answer resultAnswer(const mvr::ImportMvrResult& result, AnswerFile file) {
  TextWriter out;
  const auto toFile = [&](std::string_view piece) { file.write(piece); };
  out.beginObject();
  out.key("success").boolean(result.success);
  out.key("objects").beginArray();
  for (const auto& object : result.objects) {
    writeObject(out, object);
    // Called between objects, so finished text can move to the file before the next object is
    // added. The array is still open at this point; the pieces form valid JSON only once joined.
    out.drainWhenFull(toFile);
  }
  out.endArray();
  out.key("positions").beginArray();
  for (const auto& p : result.positions) out.beginObject().key("uuid").text(p.uuid).key("name").text(p.name).endObject();
  out.endArray();
  out.key("fixtureCount").unsignedInteger(result.fixtureCount);
  out.key("layerCount").unsignedInteger(result.layerCount);
  textList(out, "warnings", result.warnings);
  textList(out, "skippedTypes", result.skippedTypes);
  textIfSet(out, "error", result.error);
  if (!result.kept.empty()) writeKept(out, "kept", result.kept);
  if (!result.notUsed.empty()) {
    out.key("notUsed").beginArray();
    for (const auto& entry : result.notUsed)
      out.beginObject().key("name").text(entry.name).key("count").unsignedInteger(entry.count).endObject();
    out.endArray();
  }
  out.endObject();
  // Moves out what is still buffered, at least the end of the document; it must come after the
  // last `endObject` and before the file becomes the answer.
  out.drain(toFile);
  return std::move(file).answer();
}

// The three folders are optional and reach the import as they are, unset ones included.
struct ImportMvrArgs {
  std::string filePath;
  std::optional<std::string> gdtfOutputDir;
  std::optional<std::string> mvrOutputDir;
  std::optional<std::string> modelsOutputDir;
  std::shared_ptr<ProgressChannel> onProgress;
};

Answer importMvr(const ImportMvrArgs& args) {
  // Dereferenced without a test: `onProgress` must hold a channel whenever this handler runs.
  ProgressChannel& channel = *args.onProgress;
  // Captures locals by reference, so it must not be called after this function has returned.
  // `stage` is in every message, the two counts only when given: 3 of 10 adds `completed` 3 and
  // `total` 10.
  const auto progress = [&](const char* stage, std::optional<std::uint32_t> completed,
                            std::optional<std::uint32_t> total) {
    Json message = Json::object();
    message["stage"] = stage;
    putIfSet(message, "completed", completed);
    putIfSet(message, "total", total);
    channel.send(message);
  };
  // Mind the order: this takes the fixture, archive and model folders, while `LibraryIndexes`
  // below takes fixture, model, archive. All are optional strings, so the compiler would not
  // notice a swap, and the indexes would be sought beside the wrong folders.
  mvr::ImportFolders folders{args.gdtfOutputDir, args.mvrOutputDir, args.modelsOutputDir};
  folders.isIndexed = indexedIn(std::make_shared<LibraryIndexes>(folders.gdtf, folders.models, folders.mvr));
  auto file = AnswerFile::open();  // made first: when none can be, nothing is imported
  if (!file) return Answer::error(file.failure());
  // The import's result is a temporary that lives until `resultAnswer` returns, long enough for
  // the writer to read it by reference.
  return resultAnswer(mvr::importMvr(args.filePath, folders, progress), std::move(*file));
}

}  // namespace

// Only `filePath` and the progress channel are declared with non-optional kinds.
CommandFamily mvrImportCommands() {
  return {command<ImportMvrArgs>("import_mvr", Runs::Archive,
                                 {arg<ArgKind::Path>("filePath", &ImportMvrArgs::filePath),
                                  arg<ArgKind::OptionalPath>("gdtfOutputDir", &ImportMvrArgs::gdtfOutputDir),
                                  arg<ArgKind::OptionalPath>("mvrOutputDir", &ImportMvrArgs::mvrOutputDir),
                                  arg<ArgKind::OptionalPath>("modelsOutputDir", &ImportMvrArgs::modelsOutputDir),
                                  arg<ArgKind::Channel>("onProgress", &ImportMvrArgs::onProgress)},
                                 importMvr)};
}

}  // namespace kalverin
