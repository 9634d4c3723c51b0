/*
 * Turns a show into the scene description XML, written line by line to a text sink, and returns
 * the notes on what was left out or changed along with the text of this program's own records.
 * SceneWriter works in two passes. Its constructor walks the layers first and gathers the uuids
 * that links may point to and the own records, and run() then writes the document, recursing
 * through element(), a body method for the kind, and childList(). The first pass must finish
 * before any output, since a link can point to an object further down and UserData, near the top,
 * depends on the records. Most problems become a note and writing goes on, while a bad matrix
 * throws SceneRefusal, which writeSceneDescription turns into a Failure.
 */
#include "mvr/scene_writer.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/nesting.h"
#include "mvr/kept_elements.h"
#include "mvr/matrix_text.h"
#include "mvr/own_records.h"
#include "mvr/scene_reader.h"
#include "mvr/uuid_text.h"
#include "mvr/xml_text.h"

namespace kalverin::mvr {
namespace {

// An object the scene description cannot hold at all; the text names it. Ends the writing
// from deep inside it; never leaves writeSceneDescription.
class SceneRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What an element holds beside its name, uuid and matrix, one bit per field.
enum Field : unsigned {
  // The values are combined into masks, so each field needs a bit of its own. A new field also
  // needs a test in heldFields and a name in kFieldNames, otherwise an element that has no place
  // for it drops it without a note.
  kClassing = 1u << 0,
  kPosition = 1u << 1,
  kFocus = 1u << 2,
  kColor = 1u << 3,
  kInvert = 1u << 4,
  kFunction = 1u << 5,
  kChildPosition = 1u << 6,
  kChainLength = 1u << 7,
  kSources = 1u << 8,
  kProjections = 1u << 9,
  kGdtf = 1u << 10,
  kIds = 1u << 11,
  kAddresses = 1u << 12,
  kGeometries = 1u << 13,
  kCastShadow = 1u << 14,
  kMultipatch = 1u << 15,
  kChildren = 1u << 16,
};

// The words used in a note when an object holds a field its element cannot take. The notes for one
// object come out in the order of this table.
constexpr std::pair<Field, const char*> kFieldNames[] = {
    {kClassing, "Classing"},
    {kPosition, "Position"},
    {kFocus, "Focus"},
    {kColor, "Color"},
    {kInvert, "DMXInvertPan/DMXInvertTilt"},
    {kFunction, "Function"},
    {kChildPosition, "ChildPosition"},
    {kChainLength, "ChainLength"},
    {kSources, "Sources"},
    {kProjections, "Projections"},
    {kGdtf, "GDTFSpec/GDTFMode"},
    {kIds, "FixtureID, UnitNumber and custom IDs"},
    {kAddresses, "Addresses"},
    {kGeometries, "Geometries"},
    {kCastShadow, "CastShadow"},
    {kMultipatch, "multipatch"},
    {kChildren, "the objects inside it"},
};

// What the device kinds have in common. Geometries is not part of it because Fixture has no place
// for them: a fixture that holds model files gets a note instead.
constexpr unsigned kDevice = kClassing | kGdtf | kIds | kAddresses | kCastShadow | kMultipatch | kChildren;

// The field mask does not choose what is written, apart from the multipatch attribute; the body
// method of the tag does that. The mask decides whether collectWritten goes into the children and
// which held fields are noted as having no place, so it has to be changed together with the body
// method.
struct Kind {
  std::string_view type;
  std::string_view tag;
  unsigned fields;
};

// A type missing here is not written, and neither is anything inside it. FocusPoint lacks
// kChildren, so objects inside one are neither written nor accepted as link targets, and the focus
// point gets a note about them.
constexpr Kind kKinds[] = {
    {"MVRFixture", "Fixture", kDevice | kPosition | kFocus | kColor | kInvert | kFunction | kChildPosition},
    {"MVRTruss", "Truss", kDevice | kPosition | kFunction | kChildPosition | kGeometries},
    {"MVRSupport", "Support", kDevice | kPosition | kFunction | kChainLength | kGeometries},
    {"MVRVideoScreen", "VideoScreen", kDevice | kFunction | kSources | kGeometries},
    {"MVRProjector", "Projector", kDevice | kProjections | kGeometries},
    {"MVRSceneObject", "SceneObject", kDevice | kGeometries},
    {"MVRGroupObject", "GroupObject", kClassing | kChildren},
    {"MVRFocusPoint", "FocusPoint", kClassing | kGeometries},
    // MVR keeps layers at the top: a layer inside another is written as a group named like it.
    {"MVRLayer", "GroupObject", kChildren},
};

// Matched exactly, including case. A projection's value outside this list is left out with a note.
constexpr std::string_view kScaleHandlings[] = {"ScaleKeepRatio", "ScaleIgnoreRatio", "KeepSizeCenter"};
// Matched exactly, including case. A source type outside this list is written as File with a note.
constexpr std::string_view kSourceTypes[] = {"NDI", "File", "CITP", "CaptureDevice"};

// The elements kept from a read file that have a place in a device's body, in the schema's order.
constexpr std::string_view kDeviceKept[] = {"Alignments", "CustomCommands", "Overwrites", "Connections"};
// keptElements walks this list for the other device kinds too, so it must contain each name of
// kDeviceKept, in the same relative order. A name added to kDeviceKept alone would count as
// placed, yet the first loop would never reach it and the second would skip it, and the element
// would vanish without a note.
constexpr std::string_view kFixtureKept[] = {"Protocols", "Alignments", "CustomCommands", "Overwrites",
                                             "Connections", "Mappings",  "Gobo"};

// N is deduced from the array, so a list can grow without a count being kept beside it.
template <std::size_t N>
bool among(const std::string_view (&names)[N], std::string_view name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Returns a pointer into the constant table, valid for the whole run, or null for a type MVR has
// no element for.
const Kind* kindOf(std::string_view type) {
  for (const auto& kind : kKinds)
    if (kind.type == type) return &kind;
  return nullptr;
}

// Empty text counts as absent, so an empty link or name leads to neither an element nor a note.
bool hasText(const std::optional<std::string>& value) { return value && !value->empty(); }

// The model files to write, shared by heldFields and geometries so that both agree on whether
// there are any. The single geometryFile counts only when no listed part has a file name: one part
// with an empty name plus geometryFile "a.glb" gives the one part "a.glb" without a matrix. An
// empty matrix text becomes none, which keeps it away from checkMatrix.
std::vector<GeometryPart> geometryParts(const MvrData& object) {
  std::vector<GeometryPart> parts;
  for (const auto& part : object.geometries)
    if (!part.fileName.empty()) parts.push_back({part.fileName, hasText(part.matrix) ? part.matrix : std::nullopt});
  if (parts.empty() && hasText(object.geometryFile)) parts.push_back({*object.geometryFile, std::nullopt});
  return parts;
}

// The mask of what the object really holds, later compared with what its element can take. The
// optional inverts, custom IDs and cast shadow count by presence, so an explicit false or 0 is
// held. FixtureIDNumeric and UnitNumber count only when they are not 0, so a default 0 raises no
// note on a group.
unsigned heldFields(const MvrData& o) {
  const std::pair<bool, Field> held[] = {
      {hasText(o.classing), kClassing},
      {hasText(o.positionUuid), kPosition},
      {hasText(o.focusUuid), kFocus},
      {o.color.has_value(), kColor},
      {o.dmxInvertPan || o.dmxInvertTilt, kInvert},
      {hasText(o.function), kFunction},
      {hasText(o.childPosition), kChildPosition},
      {o.chainLength.has_value(), kChainLength},
      {!o.sources.empty(), kSources},
      {!o.projections.empty(), kProjections},
      {hasText(o.gdtfSpec) || hasText(o.gdtfMode), kGdtf},
      {hasText(o.fixtureId) || o.fixtureIdNumeric.value_or(0) != 0 || o.unitNumber.value_or(0) != 0 ||
           o.customId || o.customIdType,
       kIds},
      {!o.addresses.empty(), kAddresses},
      {!geometryParts(o).empty(), kGeometries},
      {o.castShadow.has_value(), kCastShadow},
      {hasText(o.multipatch), kMultipatch},
      {!o.children.empty(), kChildren},
  };
  unsigned fields = 0;
  for (const auto& [isHeld, field] : held)
    if (isHeld) fields |= field;
  return fields;
}

// The object's kind as people read it: the type without its "MVR".
std::string label(const MvrData& object) {
  // "MVRFixture" reads as "Fixture"; a type without the prefix is shown as it stands.
  return object.type.starts_with("MVR") ? object.type.substr(3) : object.type;
}

std::string trueFalse(bool value) { return value ? "true" : "false"; }

// Universe 0 is taken as universe 1, the first one.
std::uint32_t absoluteAddress(const MvrAddress& address) {
  // Universe 2, address 10 gives 10 + 1 * 512 = 522, and universe 1 leaves the address as it is.
  // Universe 0 must be replaced before the subtraction, because 0 - 1 would wrap around in
  // unsigned arithmetic.
  const std::uint32_t universe = address.universe == 0 ? 1 : address.universe;
  return address.address + (universe - 1) * 512u;
}

// Writes one show once. It keeps references to the show and the sink, so both must outlive it.
class SceneWriter {
 public:
  // All classes and positions are taken because auxData writes them all. Of the objects, only
  // those inside top-level layers are walked, since run() refuses anything else at the top. A
  // layer itself does not enter written_, so a multipatch link to a top-level layer is dropped
  // with a note.
  SceneWriter(const ShowData& show, TextSink& out) : show_(show), out_(out) {
    for (const auto& entry : show.classes) classes_.insert(showUuid(entry.uuid));
    for (const auto& entry : show.positions) positions_.insert(showUuid(entry.uuid));
    for (const auto& object : show.objects) {
      if (object.type != "MVRLayer") continue;
      if (hasText(object.layerColor)) own_.push_back({fileUuid(object.uuid), std::nullopt, object.layerColor});
      collectWritten(object.children);
    }
  }

  // Callable only on a temporary or moved writer, as it moves the notes out at the end. The sink
  // receives the lines as they are made, so nothing written earlier can be corrected by what is
  // found later.
  WrittenScene run() && {
    line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    line(0, "<GeneralSceneDescription verMajor=\"1\" verMinor=\"6\" provider=\"KALVERIN\" providerVersion=\"" +
                std::string(KALVERIN_VERSION) + "\">");
    userData();
    line(0, "<Scene>");
    auxData();
    line(0, "<Layers>");
    for (const auto& object : show_.objects) {
      if (object.type == "MVRLayer") layer(object);
      else notWritten(object, "it is not in a layer");
    }
    line(0, "</Layers>");
    line(0, "</Scene>");
    line(0, "</GeneralSceneDescription>");
    return {std::move(notes_), ownRecordsText(own_)};
  }

 private:
  // The uuids that links may point to (every object written, and the focus points among
  // them), and the drawn records of the objects written.
  void collectWritten(const std::vector<MvrData>& children) {
    // Must visit exactly the objects that element() will write: an unknown kind is skipped with
    // everything inside it, and a kind without kChildren is not entered. If the walk went further
    // than the writing, a link could be written to an object the file does not hold.
    for (const auto& child : children) {
      const Kind* kind = kindOf(child.type);
      if (kind == nullptr) continue;
      // Uuids go into the sets in their showUuid form and are looked up in that form too. Storing
      // another form here would make good links look broken.
      written_.insert(showUuid(child.uuid));
      if (child.type == "MVRFocusPoint") focusPoints_.insert(showUuid(child.uuid));
      if (child.drawnRecord) drawnRecord(child);
      if (kind->fields & kChildren) collectWritten(child.children);
    }
  }

  void drawnRecord(const MvrData& object) {
    using Json = nlohmann::ordered_json;
    // A record that cannot be used costs only a note; the object itself is still written. The
    // too-deep failure is handled first because its detail says more than the general message
    // below.
    Result<Json> record = json::parseBounded<Json>(*object.drawnRecord);
    if (!record && record.failure().status == FailureStatus::TooDeep) {
      note(object, "its drawn record not written: " + record.failure().detail);
      return;
    }
    if (!record || !record->is_object()) {
      note(object, "its drawn record not written: it is not a JSON object");
      return;
    }
    // Filed under fileUuid, the same form as the element's uuid attribute, so that record and
    // element can be matched in the written file.
    own_.push_back({fileUuid(object.uuid), std::move(*record), std::nullopt});
  }

  // Our own records travel in an archive member of ours; the schema gives our Data no
  // content, and version 2 says where the records are.
  void userData() {
    // The scene's kept elements are divided by name: those called Data go here and the rest go to
    // auxData, so each is handled once. The two tests must stay opposites.
    std::vector<const KeptXml*> data;
    for (const auto& element : show_.kept)
      if (element.name == "Data") data.push_back(&element);
    if (data.empty() && own_.empty()) {
      line(0, "<UserData/>");
      return;
    }
    line(0, "<UserData>");
    for (const KeptXml* element : data) sceneKept(*element, 2);
    if (!own_.empty()) line(2, "<Data provider=\"" + std::string(kProvider) + "\" ver=\"2\"/>");
    line(0, "</UserData>");
  }

  // A kept element of an object, or of the scene (`owner` "The scene"), when it is one
  // well-formed element the show does not write itself.
  void kept(const std::string& owner, const KeptXml& element, int indent) {
    // The order of the tests matters. An element the show writes itself is turned away first, as
    // it could otherwise appear twice. The next test protects the document: kept text is written
    // without escaping, so a stray closing tag in it would break the elements around it.
    const std::string notWritten = owner + ": " + element.name + " kept from the file not written: ";
    if (isModelledElement(element.name)) {
      notes_.push_back(notWritten + "the show writes its own");
    } else if (!isOneElement(element.xml, element.name)) {
      notes_.push_back(notWritten + "its text is not one such element");
    } else {
      // Set by withoutExtraMarkup when it drops something, so the note can only be decided after
      // that call.
      bool removed = false;
      line(indent, withoutExtraMarkup(element.xml, removed));
      if (removed)
        notes_.push_back(owner + ": " + element.name +
                         " kept from the file written without its comments and processing instructions");
    }
  }

  void kept(const MvrData& object, const KeptXml& element, int indent) { kept(owner(object), element, indent); }

  void sceneKept(const KeptXml& element, int indent) { kept("The scene", element, indent); }

  // The kept elements of the object's body: those with a place, in the schema's order,
  // then any others. Network elements go into Addresses and Projections into a projector.
  void keptElements(const MvrData& o, int indent, std::string_view tag) {
    // Works in two passes over the kept elements, placed ones first. A Gobo kept with a Truss, for
    // instance, has no place in that list and therefore follows in the second pass, while on a
    // Fixture it is written in the first.
    const bool fixture = tag == "Fixture";
    const bool device = fixture || tag == "Truss" || tag == "Support" || tag == "VideoScreen" || tag == "Projector" ||
                        tag == "SceneObject";
    const auto placed = [&](std::string_view name) {
      return fixture ? among(kFixtureKept, name) : device && among(kDeviceKept, name);
    };
    // These are written by addresses() and projections(). Without this test they would be written
    // a second time here.
    const auto elsewhere = [&](std::string_view name) {
      return (device && name == "Network") || (tag == "Projector" && name == "Projections");
    };
    // The outer loop is over the names, which gives the schema's order whatever order the file
    // had; elements of the same name keep their order from the file.
    for (const auto name : kFixtureKept)
      if (placed(name))
        for (const auto& element : o.kept)
          if (element.name == name) kept(o, element, indent);
    for (const auto& element : o.kept)
      if (!placed(element.name) && !elsewhere(element.name)) kept(o, element, indent);
  }

  void keptNamed(const MvrData& o, int indent, std::string_view name) {
    for (const auto& element : o.kept)
      if (element.name == name) kept(o, element, indent);
  }

  // Says only that such an element is held. kept() may still turn it down with a note, and a list
  // opened for it is then written empty.
  bool keeps(const MvrData& o, std::string_view name) const {
    return std::any_of(o.kept.begin(), o.kept.end(), [&](const KeptXml& element) { return element.name == name; });
  }

  // The text goes out as given, so callers escape their values before this point. The indent must
  // not be negative, because it is cast to an unsigned size.
  void line(int indent, std::string_view text) {
    out_.write(std::string(static_cast<std::size_t>(indent), ' '));
    out_.write(text);
    out_.write("\n");
  }

  // <Tag>value</Tag>, the value written as it stands.
  void textElement(int indent, std::string_view tag, std::string_view value) {
    // Meant for numbers and true or false, which hold no markup characters. Text that comes from
    // the show goes through escapedElement.
    std::string text;
    text.append("<").append(tag).append(">").append(value).append("</").append(tag).append(">");
    line(indent, text);
  }

  void escapedElement(int indent, std::string_view tag, std::string_view value) {
    textElement(indent, tag, escape_xml(value));
  }

  // Leaves the element out for absent and for empty text, where escapedElement would write an
  // empty element.
  void nonEmptyElement(int indent, std::string_view tag, const std::optional<std::string>& value) {
    if (hasText(value)) escapedElement(indent, tag, *value);
  }

  // Gives for example "Fixture 'Spot 1'", the start of the notes about an object, so that they can
  // be told apart by kind and name.
  static std::string owner(const MvrData& object) { return label(object) + " '" + object.name + "'"; }

  void note(const MvrData& object, const std::string& text) { notes_.push_back(owner(object) + ": " + text); }

  void notWritten(const MvrData& object, const std::string& reason) {
    notes_.push_back(owner(object) + " not written: " + reason);
  }

  // The one check that ends the whole writing instead of adding a note. It stands apart from
  // matrix() because layers and geometry parts write their Matrix element themselves.
  void checkMatrix(const MvrData& object, const std::string& matrix) {
    if (!isWritableMatrixText(matrix))
      throw SceneRefusal("Cannot write " + label(object) + " '" + object.name + "': its matrix \"" + matrix +
                         "\" is not four groups of three finite numbers");
  }

  void matrix(const MvrData& object, int indent) {
    checkMatrix(object, object.matrix);
    escapedElement(indent, "Matrix", object.matrix);
  }

  // A link is written only when it points to something the file holds.
  void link(const MvrData& object, int indent, std::string_view tag, const std::optional<std::string>& target,
            const std::set<std::string>& targets, const char* missing) {
    // No target means nothing to say; a target outside the given set means a note. The set narrows
    // what is accepted: Focus is checked against focusPoints_, so a focus link that names a
    // fixture is not written even though that fixture is in the file.
    if (!hasText(target)) return;
    if (targets.count(showUuid(*target)) != 0) escapedElement(indent, tag, fileUuid(*target));
    else note(object, std::string(tag) + " not written: it points to no " + missing);
  }

  // Classes, positions, then what the scene kept there (mapping definitions); an empty element
  // when there is none of them, as readers of the format expect the element.
  void auxData() {
    // The opposite of the test in userData; Data elements belong there.
    const auto inAuxData = [](const KeptXml& element) { return element.name != "Data"; };
    const bool kept = std::any_of(show_.kept.begin(), show_.kept.end(), inAuxData);
    if (show_.classes.empty() && show_.positions.empty() && !kept) {
      line(9, "<AUXData/>");
      return;
    }
    line(9, "<AUXData>");
    for (const auto& entry : show_.classes) namedEntry("Class", entry);
    for (const auto& entry : show_.positions) namedEntry("Position", entry);
    for (const auto& element : show_.kept)
      if (inAuxData(element)) sceneKept(element, 11);
    line(9, "</AUXData>");
  }

  void namedEntry(std::string_view tag, const NamedEntry& entry) {
    // Uses fileUuid just as link() does, so a Classing or Position element carries the same text
    // as the entry it refers to.
    line(11, "<" + std::string(tag) + " uuid=\"" + escape_xml(fileUuid(entry.uuid)) + "\" name=\"" +
                 escape_xml(entry.name) + "\"/>");
  }

  void layer(const MvrData& layer) {
    // Checked before the opening tag, so a refused layer leaves no half-open Layer element as the
    // last thing in the sink.
    checkMatrix(layer, layer.matrix);
    line(6, "<Layer name=\"" + escape_xml(layer.name) + "\" uuid=\"" + escape_xml(fileUuid(layer.uuid)) + "\">");
    escapedElement(4, "Matrix", layer.matrix);
    childList(layer.children, 8, false);
    keptElements(layer, 8, "Layer");
    line(6, "</Layer>");
  }

  // With `required` an empty list is still written, which groups ask for; the others leave
  // ChildList out when there are no children.
  void childList(const std::vector<MvrData>& children, int indent, bool required) {
    if (children.empty() && !required) return;
    line(indent, "<ChildList>");
    for (const auto& child : children) element(child, indent + 2);
    line(indent, "</ChildList>");
  }

  // Writes one object and, through its body method and childList, everything inside it. An object
  // of unknown kind is dropped with its children, under a single note that names only the object.
  void element(const MvrData& o, int indent) {
    const Kind* kind = kindOf(o.type);
    if (kind == nullptr) {
      notWritten(o, "MVR has no such object");
      return;
    }
    std::string opening = "<" + std::string(kind->tag) + " name=\"" + escape_xml(o.name) + "\" uuid=\"" +
                          escape_xml(fileUuid(o.uuid)) + "\"";
    // The kind is tested as well so that a multipatch on an element without a place for it is
    // noted once, by the loop at the end, and not here too.
    if (hasText(o.multipatch) && (kind->fields & kMultipatch)) {
      if (written_.count(showUuid(*o.multipatch)) != 0)
        opening += " multipatch=\"" + escape_xml(fileUuid(*o.multipatch)) + "\"";
      else note(o, "multipatch not written: it points to no object written");
    }
    line(indent, opening + ">");
    const int inner = indent + 2;
    matrix(o, inner);
    const std::string_view tag = kind->tag;
    // The last branch takes GroupObject, for groups as well as for nested layers. A new tag in
    // kKinds needs a branch of its own here, or it would get the body of a group.
    if (tag == "Fixture") fixtureBody(o, indent);
    else if (tag == "Truss") trussBody(o, indent);
    else if (tag == "Support") supportBody(o, indent);
    else if (tag == "VideoScreen") videoScreenBody(o, indent);
    else if (tag == "Projector") projectorBody(o, indent);
    else if (tag == "SceneObject") sceneObjectBody(o, indent);
    else if (tag == "FocusPoint") focusPointBody(o, indent);
    else groupBody(o, indent);
    line(indent, "</" + std::string(tag) + ">");
    // Keeps the bits that are held but not accepted. A group with a function and children holds 32
    // + 65536; removing its accepted bits, 1 + 65536, leaves 32, and the note says that Function
    // has no place. Because this follows the body, notes about the children come before these.
    const unsigned unplaced = heldFields(o) & ~kind->fields;
    for (const auto& [field, name] : kFieldNames)
      if (unplaced & field)
        note(o, std::string(name) + " not written: a " + std::string(tag) + " has no place for it");
  }

  void fixtureBody(const MvrData& o, int indent) {
    // The order of the calls below is the order of elements in the file. addresses() and
    // geometries() take the element's own indent and add to it themselves, while the other helpers
    // take the inner one.
    const int inner = indent + 2;
    // Both are written even when empty, unlike in the other device kinds, where gdtf() leaves
    // empty ones out.
    escapedElement(inner, "GDTFSpec", o.gdtfSpec.value_or(""));
    escapedElement(inner, "GDTFMode", o.gdtfMode.value_or(""));
    ids(o, inner, true);
    link(o, inner, "Focus", o.focusUuid, focusPoints_, "focus point written");
    position(o, inner);
    if (o.color) textElement(inner, "Color", decimalText(o.color->x) + "," + decimalText(o.color->y) + "," +
                                                 decimalText(o.color->Y));
    if (o.dmxInvertPan) textElement(inner, "DMXInvertPan", trueFalse(*o.dmxInvertPan));
    if (o.dmxInvertTilt) textElement(inner, "DMXInvertTilt", trueFalse(*o.dmxInvertTilt));
    nonEmptyElement(inner, "Function", o.function);
    classing(o, inner);
    castShadow(o, inner);
    nonEmptyElement(inner, "ChildPosition", o.childPosition);
    addresses(o, indent);
    keptElements(o, inner, "Fixture");
    childList(o.children, inner, false);
  }

  void trussBody(const MvrData& o, int indent) {
    const int inner = indent + 2;
    classing(o, inner);
    position(o, inner);
    geometries(o, indent);
    nonEmptyElement(inner, "Function", o.function);
    gdtf(o, inner);
    castShadow(o, inner);
    addresses(o, indent);
    keptElements(o, inner, "Truss");
    nonEmptyElement(inner, "ChildPosition", o.childPosition);
    childList(o.children, inner, false);
    // The IDs follow the ChildList here, whereas a Support has them before it. The body methods
    // differ in such places, so their orders cannot simply be merged.
    ids(o, inner, false);
  }

  void supportBody(const MvrData& o, int indent) {
    const int inner = indent + 2;
    classing(o, inner);
    position(o, inner);
    geometries(o, indent);
    nonEmptyElement(inner, "Function", o.function);
    // Written for every support, as zero when the show has no length for it.
    textElement(inner, "ChainLength", decimalText(o.chainLength.value_or(0)));
    gdtf(o, inner);
    castShadow(o, inner);
    addresses(o, indent);
    keptElements(o, inner, "Support");
    ids(o, inner, false);
    childList(o.children, inner, false);
  }

  void videoScreenBody(const MvrData& o, int indent) {
    const int inner = indent + 2;
    classing(o, inner);
    geometries(o, indent);
    // Without sources the element is left out, in contrast to Projections, which a projector
    // always gets.
    if (!o.sources.empty()) {
      line(inner, "<Sources>");
      for (const auto& source : o.sources) sourceLine(o, inner + 2, source.linkedGeometry, source.value, source.type);
      line(inner, "</Sources>");
    }
    nonEmptyElement(inner, "Function", o.function);
    gdtf(o, inner);
    castShadow(o, inner);
    addresses(o, indent);
    keptElements(o, inner, "VideoScreen");
    childList(o.children, inner, false);
    ids(o, inner, false);
  }

  void projectorBody(const MvrData& o, int indent) {
    const int inner = indent + 2;
    classing(o, inner);
    geometries(o, indent);
    // Takes care of Projections kept from a read file as well, which is why keptElements passes
    // over them for this tag.
    projections(o, inner);
    gdtf(o, inner);
    castShadow(o, inner);
    addresses(o, indent);
    keptElements(o, inner, "Projector");
    childList(o.children, inner, false);
    ids(o, inner, false);
  }

  void sceneObjectBody(const MvrData& o, int indent) {
    const int inner = indent + 2;
    geometries(o, indent);
    classing(o, inner);
    gdtf(o, inner);
    castShadow(o, inner);
    addresses(o, indent);
    keptElements(o, inner, "SceneObject");
    ids(o, inner, false);
    childList(o.children, inner, false);
  }

  void focusPointBody(const MvrData& o, int indent) {
    // Children are not written for a focus point; element() reports them afterwards, because the
    // kind has no kChildren.
    classing(o, indent + 2);
    geometries(o, indent);
    keptElements(o, indent + 2, "FocusPoint");
  }

  void groupBody(const MvrData& o, int indent) {
    // A nested layer is written as a group, but its kind does not accept Classing, so element()
    // reports a held one as not written. Writing it here would contradict that note.
    if (o.type != "MVRLayer") classing(o, indent + 2);
    keptElements(o, indent + 2, "GroupObject");
    childList(o.children, indent + 2, true);
  }

  void classing(const MvrData& o, int indent) { link(o, indent, "Classing", o.classing, classes_, "class of the show"); }

  void position(const MvrData& o, int indent) {
    link(o, indent, "Position", o.positionUuid, positions_, "position of the show");
  }

  void castShadow(const MvrData& o, int indent) {
    if (o.castShadow) textElement(indent, "CastShadow", trueFalse(*o.castShadow));
  }

  void gdtf(const MvrData& o, int indent) {
    nonEmptyElement(indent, "GDTFSpec", o.gdtfSpec);
    nonEmptyElement(indent, "GDTFMode", o.gdtfMode);
  }

  // A fixture writes every ID the schema asks of it, with its defaults; other kinds only
  // the FixtureID the schema asks for and what they hold. MVR's numbers are not negative.
  void ids(const MvrData& o, int indent, bool fixture) {
    // Of the kinds that get here, only a scene object may go without the element; the others write
    // an empty FixtureID when they have none.
    if (fixture || o.type != "MVRSceneObject" || hasText(o.fixtureId))
      escapedElement(indent, "FixtureID", o.fixtureId.value_or(""));
    // The default 0 is for fixtures only: a fixture without a number writes 0 and a truss without
    // one writes nothing. A negative number is left out with a note for both.
    const std::optional<std::int64_t> numeric = fixture ? o.fixtureIdNumeric.value_or(0) : o.fixtureIdNumeric;
    if (numeric && *numeric < 0) note(o, "FixtureIDNumeric not written: " + std::to_string(*numeric) + " is negative");
    else if (numeric) textElement(indent, "FixtureIDNumeric", std::to_string(*numeric));
    const std::optional<std::int64_t> unit = fixture ? o.unitNumber.value_or(0) : o.unitNumber;
    // A unit number of -3 is left out on a truss but written as 0 on a fixture, where the element
    // must not be missing. Both cases leave a note.
    if (unit && *unit < 0 && !fixture) {
      note(o, "UnitNumber not written: " + std::to_string(*unit) + " is negative");
    } else if (unit) {
      if (*unit < 0) note(o, "UnitNumber " + std::to_string(*unit) + " is negative, written as 0");
      textElement(indent, "UnitNumber", std::to_string(std::max<std::int64_t>(*unit, 0)));
    }
    if (o.customIdType) textElement(indent, "CustomIdType", std::to_string(*o.customIdType));
    if (o.customId) textElement(indent, "CustomId", std::to_string(*o.customId));
  }

  // The DMX addresses, and the network addresses kept from a read file.
  void addresses(const MvrData& o, int indent) {
    // Network elements alone are enough to open the list, since this is the only place that writes
    // them for a device. An address without a break is written with break 0.
    if (o.addresses.empty() && !keeps(o, "Network")) return;
    line(indent + 6, "<Addresses>");
    for (const auto& address : o.addresses)
      line(indent + 8, "<Address break=\"" + std::to_string(address.breakId.value_or(0)) + "\">" +
                           std::to_string(absoluteAddress(address)) + "</Address>");
    keptNamed(o, indent + 8, "Network");
    line(indent + 6, "</Addresses>");
  }

  // A source of the type read, File when it has none.
  void sourceLine(const MvrData& o, int indent, const std::string& linkedGeometry, const std::string& value,
                  const std::optional<std::string>& type) {
    // Only a missing type becomes File silently. One that is present but unknown, even if empty or
    // merely in other case such as "file", gets a note. After this test the type is one of the
    // listed words, so it can go into the attribute unescaped.
    std::string written = type.value_or("File");
    if (!among(kSourceTypes, written)) {
      note(o, "Source type \"" + written + "\" written as \"File\": MVR has no such type");
      written = "File";
    }
    line(indent, "<Source linkedGeometry=\"" + escape_xml(linkedGeometry) + "\" type=\"" + written + "\">" +
                     escape_xml(value) + "</Source>");
  }

  // The projections of the show, else those kept from a read file, else an empty list.
  void projections(const MvrData& o, int indent) {
    // The show's own projections win over kept ones, and the two are never mixed. Kept ones that
    // lose are reported, so the user learns that they are gone.
    if (o.projections.empty()) {
      if (keeps(o, "Projections")) keptNamed(o, indent, "Projections");
      else line(indent, "<Projections/>");
      return;
    }
    if (keeps(o, "Projections"))
      note(o, "Projections kept from the file not written: the projector has projections of its own");
    line(indent, "<Projections>");
    for (const auto& projection : o.projections) {
      line(indent + 2, "<Projection>");
      // A projection passes no linked geometry and no type, so its source has an empty
      // linkedGeometry and the type File.
      sourceLine(o, indent + 4, "", projection.source, std::nullopt);
      if (hasText(projection.scaleHandling)) {
        const std::string& handling = *projection.scaleHandling;
        // The value is compared with the known list first, which is also why it can be written
        // without escaping.
        if (among(kScaleHandlings, handling))
          line(indent + 4, "<ScaleHandeling Enum=\"" + handling + "\"/>");
        else note(o, "ScaleHandeling \"" + handling + "\" not written: MVR has no such value");
      }
      line(indent + 2, "</Projection>");
    }
    line(indent, "</Projections>");
  }

  // Every kind that has Geometries must write them, empty when it has no model file.
  void geometries(const MvrData& object, int indent) {
    const auto parts = geometryParts(object);
    if (parts.empty()) {
      line(indent + 2, "<Geometries/>");
      return;
    }
    line(indent + 2, "<Geometries>");
    for (const auto& part : parts) {
      const std::string opening = "<Geometry3D fileName=\"" + escape_xml(part.fileName) + "\"";
      // A part without a matrix is closed at once, with no Matrix element inside it.
      if (!part.matrix) {
        line(indent + 4, opening + "/>");
        continue;
      }
      // A bad matrix on a single part refuses the whole scene, as the object's own matrix does.
      checkMatrix(object, *part.matrix);
      line(indent + 4, opening + ">");
      escapedElement(indent + 6, "Matrix", *part.matrix);
      line(indent + 4, "</Geometry3D>");
    }
    line(indent + 2, "</Geometries>");
  }

  const ShowData& show_;
  TextSink& out_;
  // These four sets are filled by the constructor and only read while writing. They hold uuids in
  // showUuid form.
  std::set<std::string> classes_;
  std::set<std::string> positions_;
  // Every object inside the layers that will be written, focus points included; multipatch links
  // are checked against it.
  std::set<std::string> written_;
  std::set<std::string> focusPoints_;
  // Complete before the first line is written: userData checks whether it is empty to decide on
  // the Data marker, and run() turns it into text at the end.
  std::vector<OwnRecord> own_;
  std::vector<std::string> notes_;
};

}  // namespace

Result<WrittenScene> writeSceneDescription(const ShowData& show, TextSink& out) {
  // Only the refusal is turned into a Failure; other exceptions pass through to the caller. The
  // sink may already hold the start of the document by then, so its content is of use only when
  // the result is a success.
  try {
    return SceneWriter(show, out).run();
  } catch (const SceneRefusal& refusal) {
    return Failure{refusal.what()};
  }
}

}  // namespace kalverin::mvr
