#include "commands/mvr_import.h"

#include "commands/library_indexes.h"
#include "commands/optional_json.h"
#include "json/text_writer.h"
#include "mvr/mvr_import.h"

namespace kalverin {
namespace {

using json::TextWriter;

void textIfSet(TextWriter& out, const json::Key& key, const std::optional<std::string>& value) {
  if (value) out.key(key).text(*value);
}

void integerIfSet(TextWriter& out, const json::Key& key, const std::optional<std::int64_t>& value) {
  if (value) out.key(key).integer(*value);
}

void booleanIfSet(TextWriter& out, const json::Key& key, const std::optional<bool>& value) {
  if (value) out.key(key).boolean(*value);
}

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
  out.endObject();
}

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
  out.key("parentId");
  if (o.parentId) out.text(*o.parentId);
  else out.null();
  out.key("name").text(o.name);
  out.key("type").text(o.type);
  out.key("matrix").text(o.matrix);
  textIfSet(out, "gdtfSpec", o.gdtfSpec);
  textIfSet(out, "gdtfMode", o.gdtfMode);
  textIfSet(out, "fixtureId", o.fixtureId);
  out.key("fixtureIdNumeric").integer(o.fixtureIdNumeric);
  out.key("addresses").beginArray();
  for (const auto& a : o.addresses) {
    out.beginObject();
    out.key("universe").unsignedInteger(a.universe);
    out.key("address").unsignedInteger(a.address);
    out.key("breakId").unsignedInteger(a.breakId);
    out.endObject();
  }
  out.endArray();
  textIfSet(out, "classing", o.classing);
  textIfSet(out, "geometryFile", o.geometryFile);
  out.key("geometries").beginArray();
  for (const auto& instance : o.geometries) writeInstance(out, instance);
  out.endArray();
  textIfSet(out, "geometrySourceName", o.geometrySourceName);
  integerIfSet(out, "unitNumber", o.unitNumber);
  textIfSet(out, "focusUuid", o.focusUuid);
  textIfSet(out, "positionUuid", o.positionUuid);
  if (o.color) {
    out.key("color").beginObject();
    out.key("x").number(o.color->x);
    out.key("y").number(o.color->y);
    out.key("Y").number(o.color->Y);
    out.endObject();
  }
  booleanIfSet(out, "dmxInvertPan", o.dmxInvertPan);
  booleanIfSet(out, "dmxInvertTilt", o.dmxInvertTilt);
  textIfSet(out, "function", o.function);
  integerIfSet(out, "customId", o.customId);
  textIfSet(out, "multipatch", o.multipatch);
  booleanIfSet(out, "castShadow", o.castShadow);
  integerIfSet(out, "customIdType", o.customIdType);
  textIfSet(out, "childPosition", o.childPosition);
  if (o.chainLength) out.key("chainLength").number(*o.chainLength);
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
  out.endObject();
}

// Room for the answer's text: its texts twice over (for escapes) and the keys around them.
std::size_t answerSizeBound(const mvr::ImportMvrResult& result) {
  std::size_t bytes = 1024;
  const auto texts = [&](std::initializer_list<std::size_t> sizes) {
    for (const auto size : sizes) bytes += 2 * size;
  };
  for (const auto& o : result.objects) {
    bytes += 1024 + 64 * o.addresses.size() + 64 * o.sources.size();
    texts({o.id.size(), o.name.size(), o.matrix.size(), o.parentId.value_or("").size(), o.gdtfSpec.value_or("").size(),
           o.gdtfMode.value_or("").size(), o.fixtureId.value_or("").size(), o.classing.value_or("").size(),
           o.geometryFile.value_or("").size(), o.function.value_or("").size(), o.drawnRecord.value_or("").size()});
    for (const auto& element : o.kept) texts({64, element.xml.size()});
    for (const auto& g : o.geometries) {
      bytes += 128;
      texts({g.fileName.size(), g.matrix.size(), g.instanceKey.size(), g.sourceSymbolUuid.value_or("").size(),
             g.sourceSymdefUuid.value_or("").size()});
    }
  }
  for (const auto& w : result.warnings) texts({w.size()});
  for (const auto& element : result.kept) texts({64, element.xml.size()});
  return bytes;
}

// Written as text directly: a large show's answer is never built as a tree.
std::string resultText(const mvr::ImportMvrResult& result) {
  TextWriter out;
  out.reserve(answerSizeBound(result));
  out.beginObject();
  out.key("success").boolean(result.success);
  out.key("objects").beginArray();
  for (const auto& object : result.objects) writeObject(out, object);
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
  return std::move(out).take();
}

Answer importMvr(const Args& args) {
  ProgressChannel& channel = args.channel("onProgress");
  const auto progress = [&](const char* stage, std::optional<std::uint32_t> completed,
                            std::optional<std::uint32_t> total) {
    Json message = Json::object();
    message["stage"] = stage;
    putIfSet(message, "completed", completed);
    putIfSet(message, "total", total);
    channel.send(message);
  };
  mvr::ImportFolders folders{args.optionalText("gdtfOutputDir"), args.optionalText("mvrOutputDir"),
                             args.optionalText("modelsOutputDir")};
  folders.isIndexed = indexedIn(std::make_shared<LibraryIndexes>(folders.gdtf, folders.models, folders.mvr));
  return Answer::serialized(resultText(mvr::importMvr(args.text("filePath"), folders, progress)));
}

}  // namespace

CommandFamily mvrImportCommands() {
  return {{"import_mvr",
           Runs::Archive,
           {{"filePath", ArgKind::Path},
            {"gdtfOutputDir", ArgKind::OptionalPath},
            {"mvrOutputDir", ArgKind::OptionalPath},
            {"modelsOutputDir", ArgKind::OptionalPath},
            {"onProgress", ArgKind::Channel}},
           importMvr}};
}

}  // namespace kalverin
