/*
 * Turns the XML of a scene description into a flat list of objects with their geometry, addresses,
 * sources and properties, plus the scene's positions, kept elements and warnings. A first pass
 * collects the symbol definitions, so that a symbol can be expanded wherever it is used. The
 * second pass pulls events one by one: a start tag opens an object or sets what the next text is
 * for, the text fills that in, and an end tag closes the object and moves it to the output.
 * Nesting counters tell an object's own end tag from those of its children.
 */
#include "mvr/scene_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <random>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "mvr/matrix_text.h"
#include "mvr/symbol_definitions.h"
#include "mvr/uuid_text.h"
#include "mvr/xml_values.h"

namespace kalverin::mvr {
namespace {

// An element listed here opens an object of its own; the other elements are properties, parts,
// containers or kept data.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kTypes{{
    {"Layer", "MVRLayer"},
    {"Truss", "MVRTruss"},
    {"Class", "MVRClass"},
    {"Fixture", "MVRFixture"},
    {"Support", "MVRSupport"},
    {"Projector", "MVRProjector"},
    {"FocusPoint", "MVRFocusPoint"},
    {"GroupObject", "MVRGroupObject"},
    {"SceneObject", "MVRSceneObject"},
    {"VideoScreen", "MVRVideoScreen"},
}};

// Names that may stand outside every object without being reported as skipped types.
constexpr std::array<std::string_view, 34> kSilentContainers{
    "Data",           "Scene",          "Layers",         "Symdef",        "Symbol",         "Source",
    "AUXData",        "Classes",        "Symdefs",        "Mapping",       "Symbols",        "Sources",
    "UserData",       "Position",       "Mappings",       "Protocol",      "ChildList",      "Positions",
    "Addresses",      "Protocols",      "Alignment",      "Reference",     "Connection",     "Alignments",
    "Geometries",     "Geometry3D",     "Connections",    "CustomCommand", "OverwriteList",  "CustomCommands",
    "OverwriteValue", "MappingDefinition", "MappingDefinitions", "GeneralSceneDescription"};

// What an awaited text is for: a property of the table (kObjectProperties) or one read apart.
enum class Property { Listed, Matrix, FixtureTypeId, Color, Address, Source };

// Properties that need handling of their own. Source is not here because it is awaited only inside
// Sources, which onStart checks itself.
constexpr std::array<std::pair<std::string_view, Property>, 4> kProperties{{
    {"Matrix", Property::Matrix},
    {"FixtureTypeId", Property::FixtureTypeId},
    {"Color", Property::Color},
    {"Address", Property::Address},
}};

// The shared table is asked first, so a name present in both would be read as Listed.
std::optional<Property> propertyOf(std::string_view name) {
  if (objectPropertyOf(name)) return Property::Listed;
  for (const auto& [element, property] : kProperties)
    if (element == name) return property;
  return std::nullopt;
}

bool isSymbolScope(std::string_view name) { return name == "Symdef" || name == "Symdefs"; }

// An element of a counted kind, for the count made with the symbol definitions.
bool counted(std::string_view element) { return is_counted_scene_kind(node_to_type(element)); }

// What an object holds beside its properties; any other child is kept as written.
bool isModelledPart(std::string_view name) {
  return name == "Addresses" || name == "ChildList" || name == "Geometries" || name == "Sources" ||
         name == "Geometry3D" || name == "Symbol";
}

// The children of AUXData that the show models.
bool isModelledAuxData(std::string_view name) {
  return name == "Class" || name == "Classes" || isSymbolScope(name) || name == "Position" || name == "Positions";
}

// Makes a random version 4 uuid. The masks fix the version and variant bits: a byte 6 of 0xAB
// becomes 0x4B, and a byte 8 of 0xFF becomes 0xBF. The buffer holds 36 characters and the closing
// null.
std::string randomUuid() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  std::array<unsigned char, 16> bytes;
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

// "true", "1" and "yes" in any letter case; anything else is false.
bool readBoolean(std::string_view text) {
  std::string lower(text);
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower == "true" || lower == "1" || lower == "yes";
}

std::optional<double> readNumber(std::string_view text) {
  double value = 0;
  if (!readFiniteNumber(text, value)) return std::nullopt;
  return value;
}

// Splits at commas, trims each piece and passes over pieces that are not finite numbers, so "0.3,
// x, 0.4, 50" gives 0.3, 0.4 and 50. Fewer than three numbers give nothing; those after the third
// are ignored.
std::optional<ImportedColor> readColor(std::string_view text) {
  std::vector<double> numbers;
  while (true) {
    const auto comma = text.find(',');
    std::string_view piece = text.substr(0, comma);
    const auto first = piece.find_first_not_of(" \t\r\n");
    piece = first == std::string_view::npos ? std::string_view{}
                                            : piece.substr(first, piece.find_last_not_of(" \t\r\n") - first + 1);
    double value = 0;
    if (readFiniteNumber(piece, value)) numbers.push_back(value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (numbers.size() < 3) return std::nullopt;
  return ImportedColor{numbers[0], numbers[1], numbers[2]};
}

// An object whose end tag has not come yet, with the counters and interim values that the output
// does not need.
struct PendingObject {
  ImportedObject object;
  // Numbers the object's direct Geometry3D parts for their keys. Parts from symbols are numbered
  // apart, so the size of the geometries list would not do.
  std::size_t geometryCount = 0;
  std::size_t symbolCount = 0;
  std::uint32_t breakValue = 0;
  // The MVR 1.5 name of the custom ID type, taken when CustomIdType is not there.
  std::optional<std::int64_t> fixtureTypeId;
  // How many elements are open inside the object, and whether the outermost is its Addresses.
  std::size_t depth = 0;
  // Set when an element is opened at depth 0, so it means something only while depth is above 0.
  bool inAddresses = false;

  // Fills what the end tag settles, in place.
  void finish() {
    // Defaults wait until here because child elements may come in any order. An empty matrix text
    // counts as a missing one, and CustomIdType wins over the older name wherever it stands.
    if (object.matrix.empty()) object.matrix = kIdentityObjectMatrixText;
    if (!object.fixtureIdNumeric) object.fixtureIdNumeric = 0;
    if (!object.customIdType) object.customIdType = fixtureTypeId;
    if (!object.geometries.empty()) object.geometryFile = object.geometries.front().fileName;
  }
};

// A Geometry3D between its start and end tags; the matrix stays the identity unless a Matrix text
// replaces it.
struct CurrentGeometry {
  std::optional<std::string> fileName;
  std::string matrix = kIdentityMatrixText;
};

struct CurrentSymbol {
  std::string symdef;
  std::optional<std::string> uuid;
  std::string matrix = kIdentityMatrixText;
  std::size_t index = 0;
};

// Walks one document once. Each start tag that reaches enter() or opens an object needs its end
// tag to reach onEnd(); a branch that returns earlier must consume the whole element, or the
// nesting counters drift.
class SceneWalker {
 public:
  SceneWalker(std::string_view xml, const ObjectHook& onObject, const CountHook& onCounted)
      : xml_(xml),
        reader_(xml),
        onObject_(onObject),
        definitions_(collectSymbolDefinitions(xml, kSceneInstanceLimit, counted)) {
    // The count comes from the definitions pass, so it is known before the first object is read.
    // It also serves as a first estimate for the output's size.
    if (onCounted) onCounted(definitions_.counted);
    out_.objects.reserve(definitions_.counted);
  }

  // Stops at the end of the text, at a parse error, or once the instance budget is exceeded,
  // perhaps by the definitions alone. A parse error still yields the objects finished so far, with
  // a warning.
  SceneParseOutput run() && {
    out_.tooManyInstances = definitions_.overBudget;
    while (!out_.tooManyInstances) {
      const xml::Event& event = reader_.next();
      switch (event.kind) {
        case xml::EventKind::Start: onStart(event); break;
        case xml::EventKind::Empty: onEmpty(event); break;
        case xml::EventKind::Text: onText(event.text, event.offset); break;
        case xml::EventKind::End: onEnd(event.name); break;
        case xml::EventKind::CData:
        case xml::EventKind::Instruction: break;
        case xml::EventKind::Eof: finishOpenObjects(); return std::move(*this).output();
        case xml::EventKind::Error:
          out_.warnings.push_back("XML parse error: " + reader_.error().message());
          return std::move(*this).output();
      }
    }
    return std::move(out_);
  }

 private:
  // Drawn records are joined to objects only at the end, so it does not matter which of the two
  // comes first in the document.
  SceneParseOutput output() && {
    if (!drawnRecords_.empty())
      for (auto& object : out_.objects)
        if (const auto record = drawnRecords_.find(object.id); record != drawnRecords_.end())
          object.drawnRecord = record->second;
    return std::move(out_);
  }

  PendingObject* innermost() { return open_.empty() ? nullptr : &open_.back(); }

  // Reports a name once, and only outside every object.
  void skipType(std::string_view name) {
    if (!open_.empty() || is_silent_container(name)) return;
    if (skipped_.emplace(name).second) out_.skippedTypes.emplace_back(name);
  }

  // Outside every object a Position is a position of the scene, in AUXData or in the
  // Positions list that files of this program held.
  void addPositionGroup() {
    const auto uuid = read_attr(reader_, "uuid").value_or("");
    if (!uuid.empty()) out_.positions.push_back({showUuid(uuid), read_attr(reader_, "name").value_or("")});
  }

  // Has to run before the new object is pushed, since the innermost open object is taken as its
  // parent. A multipatch attribute is stored first, so a later Multipatch element overrides it.
  PendingObject newObject(std::string_view type) {
    PendingObject pending;
    ImportedObject& object = pending.object;
    object.type = type;
    object.name = read_attr(reader_, "name").value_or("");
    object.id = showUuid(read_attr(reader_, "uuid").value_or(""));
    if (object.id.empty()) {
      object.id = randomUuid();
      out_.warnings.push_back(object.type + " '" + object.name + "' has no UUID \u2014 generated one");
    }
    if (auto multipatch = read_attr(reader_, "multipatch"); multipatch && !multipatch->empty())
      object.multipatch = showUuid(*multipatch);
    if (!open_.empty()) object.parentId = open_.back().object.id;
    return pending;
  }

  // Objects arrive here when they close, so children stand before their parent in the output.
  void finish(PendingObject&& pending) {
    pending.finish();
    onObject_(pending.object.type);
    out_.objects.push_back(std::move(pending.object));
  }

  // Gives the symbol's place among the symbols of the innermost object, counting from 0.
  // Unresolved symbols take a number too, so the later ones keep theirs.
  std::size_t takeSymbolIndex() {
    PendingObject* object = innermost();
    return object ? object->symbolCount++ : 0;
  }

  // The third field is the instance's key: the second direct geometry of object A gets
  // "A/geometry3d/1".
  void addGeometry(PendingObject& object, const std::string& fileName, const std::string& matrix) {
    object.object.geometries.push_back(
        {fileName, matrix, object.object.id + "/geometry3d/" + std::to_string(object.geometryCount++), {}, {}});
  }

  // Where an element the show does not model goes: into the object it stands in
  // (directly, or in its Addresses), or into the scene (AUXData, UserData).
  std::vector<KeptElement>* keptPlace(std::string_view name) {
    // Nothing is kept inside symbol definitions, and an element that is an object kind is never
    // kept as raw data.
    if (skipDepth_ > 0 || !node_to_type(name).empty()) return nullptr;
    if (!open_.empty()) {
      PendingObject& object = open_.back();
      // Depth 0 means a direct child of the object. Below that, only direct children of Addresses
      // other than Address are kept; deeper unknown elements are left to the normal walk.
      if (object.depth == 0) return propertyOf(name) || isModelledPart(name) ? nullptr : &object.object.kept;
      return object.depth == 1 && object.inAddresses && name != "Address" ? &object.object.kept : nullptr;
    }
    const std::string_view parent = outer_.empty() ? std::string_view() : outer_.back();
    if (parent == "AUXData") return isModelledAuxData(name) ? nullptr : &out_.kept;
    return parent == "UserData" && name == "Data" ? &out_.kept : nullptr;
  }

  // Takes an element the show does not model as written; our own data is read instead.
  bool keep(const xml::Event& event) {
    std::vector<KeptElement>* place = keptPlace(event.name);
    // False leaves the event to the caller. True means that it is dealt with, and the caller must
    // not call enter() for it.
    if (place == nullptr) return false;
    if (event.name == "Data" && read_attr(reader_, "provider") == kProvider) {
      readOwnData(event);
      return true;
    }
    auto element = takeElement(reader_, xml_, event);
    if (!element) return true;
    count(element->name);
    place->push_back(std::move(*element));
    return true;
  }

  // Entries stay in the order in which their names first appeared.
  void count(const std::string& name) {
    const auto same = [&](const ElementCount& entry) { return entry.name == name; };
    const auto entry = std::find_if(out_.notUsed.begin(), out_.notUsed.end(), same);
    if (entry == out_.notUsed.end()) out_.notUsed.push_back({name, 1});
    else ++entry->count;
  }

  // Our data as earlier versions wrote it: one instruction per drawn object, its uuid, a space
  // and its record. It is empty now; the records are in our own member (own_records.h).
  void readOwnData(const xml::Event& event) {
    if (event.kind == xml::EventKind::Empty) return;
    const std::size_t from = reader_.position();
    if (!reader_.skipElement()) return;
    const std::size_t to = xml_.rfind("</", reader_.position());
    xml::PullReader instructions(xml_.substr(from, to - from), true);
    for (const xml::Event* e = &instructions.next(); e->kind != xml::EventKind::Eof && e->kind != xml::EventKind::Error;
         e = &instructions.next()) {
      if (e->kind != xml::EventKind::Instruction || e->name != kProvider) continue;
      // The first space divides uuid from record, so the record may hold spaces itself. An
      // instruction without a space is passed over, and a later record for the same uuid replaces
      // an earlier one.
      const auto space = e->text.find(' ');
      if (space != std::string_view::npos)
        drawnRecords_[showUuid(e->text.substr(0, space))] = std::string(e->text.substr(space + 1));
    }
  }

  void enter(std::string_view name) {
    if (open_.empty()) {
      // Only a view is stored, so the name must point at text that outlives the event.
      outer_.push_back(name);
      return;
    }
    PendingObject& object = open_.back();
    // Only the outermost element inside the object sets the flag; deeper ones just add to the
    // depth.
    if (object.depth++ == 0) object.inAddresses = name == "Addresses";
  }

  // Undoes one enter(). Since open objects are closed before this is reached, the tag left belongs
  // to the same side, outer or inner, that it was entered on.
  void leave() {
    if (open_.empty()) outer_.pop_back();
    else --open_.back().depth;
  }

  void onStart(const xml::Event& event) {
    const std::string_view name = event.name;
    awaited_.reset();
    // Comes before all else, so that an element taken whole leaves no trace in the nesting
    // counters.
    if (keep(event)) return;
    if (skipDepth_ == 0 && name == "Position" && open_.empty()) {
      addPositionGroup();
      // The group's content is passed over together with its end tag, because enter() was not
      // called for it.
      reader_.skipElement();
      return;
    }
    // Inside a symbol definition an object kind opens nothing and is counted as a plain element
    // below, so its end tag still balances.
    if (const auto type = node_to_type(name); !type.empty() && skipDepth_ == 0) {
      open_.push_back(newObject(type));
      return;
    }
    enter(name);
    // Counts nested scopes: Symdef within Symdefs gives 2, and reading resumes only when both have
    // closed.
    if (isSymbolScope(name)) ++skipDepth_;
    if (skipDepth_ > 0) return;
    if (name == "Sources") {
      inSources_ = true;
    } else if (name == "Source" && inSources_ && !open_.empty()) {
      addSource();
      awaited_ = Property::Source;
    } else if (const auto property = propertyOf(name)) {
      awaited_ = property;
      // Null for the properties read apart; setField uses it only for Listed.
      listed_ = objectPropertyOf(name);
      // The break is an attribute of the start tag while the address is in the text that follows,
      // so it waits in the object. A missing or unreadable break counts as 0.
      if (property == Property::Address && !open_.empty())
        open_.back().breakValue = readU32Text(read_attr(reader_, "break").value_or("")).value_or(0);
    } else if (name == "Geometry3D") {
      geometry_ = CurrentGeometry{read_attr(reader_, "fileName")};
      if (geometry_->fileName) out_.referencedModels.insert(*geometry_->fileName);
    } else if (name == "Symbol") {
      symbol_ = CurrentSymbol{showUuid(read_attr(reader_, "symdef").value_or("")), readUuid("uuid")};
      // Taken at the start tag, so the numbers follow document order.
      symbol_->index = takeSymbolIndex();
    } else {
      skipType(name);
    }
  }

  std::optional<std::string> readUuid(std::string_view attribute) {
    auto value = read_attr(reader_, attribute);
    if (value) value = showUuid(*value);
    return value;
  }

  void addSource() {
    open_.back().object.sources.push_back(
        {"", read_attr(reader_, "linkedGeometry").value_or(""), read_attr(reader_, "type")});
  }

  // An empty element brings no end event, so what onStart and onEnd share between them is done
  // here at once, without enter(). Symbols and geometries get the identity matrix, as there is no
  // child to give another.
  void onEmpty(const xml::Event& event) {
    const std::string_view name = event.name;
    awaited_.reset();
    if (keep(event) || skipDepth_ > 0) return;
    if (name == "Symbol") {
      CurrentSymbol symbol{showUuid(read_attr(reader_, "symdef").value_or("")), readUuid("uuid")};
      symbol.index = takeSymbolIndex();
      expand(symbol);
    } else if (name == "Geometry3D") {
      const auto fileName = read_attr(reader_, "fileName");
      if (!fileName) return;
      out_.referencedModels.insert(*fileName);
      if (PendingObject* object = innermost()) addGeometry(*object, *fileName, kIdentityMatrixText);
    } else if (name == "Position" && open_.empty()) {
      addPositionGroup();
    } else if (name == "Source" && inSources_ && !open_.empty()) {
      addSource();
    } else if (const auto type = node_to_type(name); !type.empty()) {
      PendingObject pending = newObject(type);
      // With no children, the fixture cannot hold a GDTFSpec element.
      if (name == "Fixture")
        out_.warnings.push_back("Fixture '" + pending.object.name +
                                "' has no GDTF spec \u2014 will appear as placeholder geometry");
      finish(std::move(pending));
    } else {
      skipType(name);
    }
  }

  // A text is read only when a property awaits it.
  void onText(std::string_view raw, std::size_t offset) {
    if (skipDepth_ > 0 || !awaited_) return;
    const Property property = *awaited_;
    // Cleared at once, so only the first text after the start tag counts.
    awaited_.reset();
    std::string text = decodedText(raw, offset);
    // A Matrix belongs to the innermost owner: an open geometry, then an open symbol, then the
    // object. Testing the object first would let a part's matrix overwrite the object's own.
    if (property == Property::Matrix && geometry_) {
      geometry_->matrix = std::move(text);
      return;
    }
    if (property == Property::Matrix && symbol_) {
      symbol_->matrix = std::move(text);
      return;
    }
    if (PendingObject* object = innermost()) setField(*object, property, std::move(text));
  }

  void setField(PendingObject& pending, Property property, std::string text) {
    ImportedObject& o = pending.object;
    switch (property) {
      case Property::Listed: setListed(o, *listed_, std::move(text)); break;
      case Property::Matrix: o.matrix = std::move(text); break;
      case Property::FixtureTypeId: pending.fixtureTypeId = readI64Text(text); break;
      // The list is not empty here: Source is awaited only right after addSource() on the same
      // object, and any tag in between clears the wait.
      case Property::Source: o.sources.back().value = std::move(text); break;
      case Property::Color:
        // An unreadable colour leaves an earlier one in place.
        if (auto color = readColor(text)) o.color = color;
        break;
      case Property::Address: addAddress(pending, text); break;
    }
  }

  // The type of the member pointer picks the conversion, so a new table entry of one of these four
  // types needs no code here. Text marked as a uuid is brought to the form used for object ids, so
  // that references match.
  static void setListed(ObjectProperties& o, const ObjectProperty& property, std::string text) {
    std::visit(
        [&](auto member) {
          using Value = typename std::remove_reference_t<decltype(o.*member)>::value_type;
          if constexpr (std::is_same_v<Value, std::string>)
            o.*member = property.uuid ? showUuid(text) : std::move(text);
          else if constexpr (std::is_same_v<Value, std::int64_t>) o.*member = readI64Text(text);
          else if constexpr (std::is_same_v<Value, bool>) o.*member = readBoolean(text);
          else o.*member = readNumber(text);
        },
        property.member);
  }

  // Turns an absolute address that counts from 1 into a universe and a channel that also count
  // from 1, at 512 channels each: 512 gives 1 and 512, while 513 gives 2 and 1. Zero is turned
  // away first, as subtracting one from it would wrap.
  void addAddress(PendingObject& pending, const std::string& text) {
    const auto absolute = readU32Text(text);
    if (!absolute) return;
    if (*absolute == 0) {
      out_.warnings.push_back("Fixture '" + pending.object.name + "' has unpatched address (abs=0) \u2014 skipped");
      return;
    }
    pending.object.addresses.push_back({(*absolute - 1) / 512 + 1, (*absolute - 1) % 512 + 1, pending.breakValue});
  }

  void onEnd(std::string_view name) {
    awaited_.reset();
    // At depth 0 the end tag is the object's own. This has to be tested before leave(), which
    // would take the depth below zero.
    if (!open_.empty() && open_.back().depth == 0) {
      finish(std::move(open_.back()));
      open_.pop_back();
      return;
    }
    leave();
    if (isSymbolScope(name)) {
      if (skipDepth_ > 0) --skipDepth_;
      return;
    }
    if (skipDepth_ > 0) return;
    if (name == "Symbol") {
      if (symbol_) expand(*symbol_);
      symbol_.reset();
    } else if (name == "Sources") {
      inSources_ = false;
    } else if (name == "Geometry3D") {
      PendingObject* object = innermost();
      // A geometry without a file name, or outside every object, adds no instance.
      if (object && geometry_ && geometry_->fileName) addGeometry(*object, *geometry_->fileName, geometry_->matrix);
      geometry_.reset();
    }
  }

  // Adds the resolved parts of a symbol to the innermost object. A symbol outside every object, or
  // one whose definition is unknown, adds nothing.
  void expand(const CurrentSymbol& symbol) {
    PendingObject* pending = innermost();
    const auto resolved = definitions_.resolved.find(symbol.symdef);
    if (symbol.symdef.empty() || resolved == definitions_.resolved.end() || pending == nullptr) return;
    ImportedObject& object = pending->object;
    // Only the first symbol with a named definition gives the object its source name.
    if (!object.geometrySourceName) {
      const auto name = definitions_.names.find(symbol.symdef);
      if (name != definitions_.names.end()) object.geometrySourceName = name->second;
    }
    // The symbol's matrix is the outer one and each part's matrix is applied within it. Part keys
    // run like "A/symbol/1/S/0": object A, its second symbol, definition S, first part.
    const Matrix4 placement = multiply_mvr_matrices({symbol.matrix});
    const std::string keyPrefix = object.id + "/symbol/" + std::to_string(symbol.index) + "/" + symbol.symdef + "/";
    // Room for what the caps below still let in, taken at once.
    const auto left = [](std::size_t limit, std::size_t used) { return limit - std::min(limit, used); };
    // The smallest of the three bounds is reserved, so a huge definition cannot claim more memory
    // than the caps allow. The subtraction is clamped because the sizes are unsigned.
    object.geometries.reserve(object.geometries.size() +
                              std::min({resolved->second.size(), left(kInstanceLimit, object.geometries.size()),
                                        left(kSceneInstanceLimit, expanded_)}));
    std::size_t n = 0;
    for (const auto& instance : resolved->second) {
      // The cap is per object and includes its direct geometries. The rest of the symbol is
      // dropped but the walk goes on.
      if (object.geometries.size() > kInstanceLimit - 1) {
        const std::string warning = "Object '" + object.id + "': Symbol geometry expansion capped at " +
                                    std::to_string(kInstanceLimit) +
                                    " instances \u2014 remaining parts dropped (file likely malformed)";
        // The text holds the object's id, so more symbols on a capped object do not repeat the
        // warning.
        if (cappedWarnings_.insert(warning).second) out_.warnings.push_back(warning);
        return;
      }
      // This budget is for the whole scene; passing it makes run() stop before the next event.
      if (++expanded_ > kSceneInstanceLimit) {
        out_.tooManyInstances = true;
        return;
      }
      object.geometries.push_back({instance.fileName, mvr_matrix_text(multiply(placement, instance.matrix)),
                                   keyPrefix + std::to_string(n++), symbol.uuid, symbol.symdef});
      out_.referencedModels.insert(instance.fileName);
    }
  }

  // At the end of the text, closes what is still open, innermost first, so children still come
  // before their parents.
  void finishOpenObjects() {
    while (!open_.empty()) {
      PendingObject pending = std::move(open_.back());
      open_.pop_back();
      out_.warnings.push_back(pending.object.type + " '" + pending.object.name +
                              "' was not properly closed \u2014 likely truncated MVR file");
      finish(std::move(pending));
    }
  }

  // A view only: the caller's text must outlive the walker.
  std::string_view xml_;
  xml::PullReader reader_;
  // Held by reference, so the hook must live as long as the walk.
  const ObjectHook& onObject_;
  SymbolDefinitions definitions_;
  SceneParseOutput out_;
  std::unordered_set<std::string> skipped_;         // the names in out_.skippedTypes
  std::unordered_set<std::string> cappedWarnings_;  // the cap warnings in out_.warnings
  std::vector<PendingObject> open_;
  // The open elements outside every object, outermost first.
  std::vector<std::string_view> outer_;
  // Drawn records from our own data, by object uuid.
  std::unordered_map<std::string, std::string> drawnRecords_;
  // Above 0 while inside symbol definitions, whose content was already read by the definitions
  // pass.
  int skipDepth_ = 0;
  bool inSources_ = false;
  // Instances expanded from symbols over all objects; direct geometries are not counted.
  std::size_t expanded_ = 0;
  std::optional<CurrentGeometry> geometry_;
  std::optional<CurrentSymbol> symbol_;
  std::optional<Property> awaited_;
  const ObjectProperty* listed_ = nullptr;
};

}  // namespace

// An empty result means that the element is not an object kind, and callers test for that.
std::string_view node_to_type(std::string_view element) {
  for (const auto& [name, type] : kTypes)
    if (name == element) return type;
  return {};
}

bool is_silent_container(std::string_view element) {
  return std::find(kSilentContainers.begin(), kSilentContainers.end(), element) != kSilentContainers.end();
}

bool isModelledElement(std::string_view element) {
  return !node_to_type(element).empty() || propertyOf(element) || isModelledPart(element);
}

// Takes the mapped type, such as "MVRTruss", not the element name.
bool is_counted_scene_kind(std::string_view type) {
  return type == "MVRTruss" || type == "MVRSceneObject" || type == "MVRGroupObject" || type == "MVRFixture" ||
         type == "MVRSupport";
}

SceneParseOutput parse_gsd_xml_reporting(std::string_view xml, const ObjectHook& onObject, const CountHook& onCounted) {
  return SceneWalker(xml, onObject, onCounted).run();
}

// Kept elements sit both on the scene and on its objects, so both have to be visited here and in
// placeKeptMembers.
void addKeptMemberNames(const SceneParseOutput& scene, std::set<std::string>& names) {
  addMemberNames(scene.kept, names);
  for (const auto& object : scene.objects) addMemberNames(object.kept, names);
}

void placeKeptMembers(SceneParseOutput& scene,
                      const std::function<std::optional<std::string>(const std::string&)>& placed) {
  placeMembers(scene.kept, placed);
  for (auto& object : scene.objects) placeMembers(object.kept, placed);
}


}  // namespace kalverin::mvr
