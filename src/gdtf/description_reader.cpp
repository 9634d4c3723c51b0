#include "gdtf/description_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "gdtf/number.h"
#include "xml/xml_reader.h"

namespace kalverin::gdtf {
namespace {

using xml::Event;
using xml::EventKind;

// Thrown by the reader to unwind to readDescription, which answers its failure.
struct Stop {
  Failure failure;
};

[[noreturn]] void fail(Failure failure) { throw Stop{std::move(failure)}; }
[[noreturn]] void fail(std::string message) { fail(Failure{std::move(message)}); }

constexpr std::array<std::pair<std::string_view, GeometryKind>, 20> kGeometryKinds{{
    {"Geometry", GeometryKind::Geometry},
    {"Axis", GeometryKind::Axis},
    {"Beam", GeometryKind::Beam},
    {"GeometryReference", GeometryKind::GeometryReference},
    {"FilterBeam", GeometryKind::FilterBeam},
    {"FilterColor", GeometryKind::FilterColor},
    {"FilterGobo", GeometryKind::FilterGobo},
    {"FilterShaper", GeometryKind::FilterShaper},
    {"Display", GeometryKind::Display},
    {"MediaServerLayer", GeometryKind::MediaServerLayer},
    {"MediaServerCamera", GeometryKind::MediaServerCamera},
    {"MediaServerMaster", GeometryKind::MediaServerMaster},
    {"WiringObject", GeometryKind::WiringObject},
    {"Motor", GeometryKind::Motor},
    {"Support", GeometryKind::Support},
    {"Magnet", GeometryKind::Magnet},
    {"LaserProtocol", GeometryKind::LaserProtocol},
    {"Laser", GeometryKind::Laser},
    {"Inventory", GeometryKind::Inventory},
    {"Structure", GeometryKind::Structure},
}};

[[noreturn]] void failUnknownKind(std::string_view name) {
  std::string expected = "one of ";
  for (std::size_t i = 0; i < kGeometryKinds.size(); ++i) {
    expected += (i ? ", `" : "`") + std::string(kGeometryKinds[i].first) + "`";
  }
  fail("unknown variant `" + std::string(name) + "`, expected " + expected);
}

// Names are short: compared a few bytes at once, with no call.
bool sameName(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const auto equalAt = [&](std::size_t at, auto width) {
    decltype(width) x, y;
    std::memcpy(&x, a.data() + at, sizeof x);
    std::memcpy(&y, b.data() + at, sizeof y);
    return x == y;
  };
  if (n >= 8 && n <= 16) return equalAt(0, std::uint64_t{}) && equalAt(n - 8, std::uint64_t{});
  if (n >= 4 && n < 8) return equalAt(0, std::uint32_t{}) && equalAt(n - 4, std::uint32_t{});
  return a == b;
}

// The kinds by the length of their names: a name is compared with those of its length only.
constexpr auto kKindsByLength = [] {
  std::array<std::array<int, 3>, 18> byLength{};
  for (auto& kinds : byLength) kinds.fill(-1);
  for (std::size_t i = 0; i < kGeometryKinds.size(); ++i) {
    auto& kinds = byLength.at(kGeometryKinds[i].first.size());
    *std::find(kinds.begin(), kinds.end(), -1) = static_cast<int>(i);  // past the end does not compile
  }
  return byLength;
}();

const std::pair<std::string_view, GeometryKind>* kindNamed(std::string_view name) {
  if (name.size() >= kKindsByLength.size()) return nullptr;
  for (const int kind : kKindsByLength[name.size()])
    if (kind >= 0 && sameName(kGeometryKinds[kind].first, name)) return &kGeometryKinds[kind];
  return nullptr;
}

// The kind of an element of a geometry list; a name that is a kind's has no prefix.
const std::pair<std::string_view, GeometryKind>* geometryKind(const Event& e) {
  const auto* found = kindNamed(e.name);
  if (found == nullptr) found = kindNamed(e.localName());
  if (found == nullptr) failUnknownKind(e.localName());
  return found;
}

// The child keys already set within one element. Elements set few, so they are kept
// without allocating.
class Keys {
 public:
  void claim(std::string_view key) {
    for (std::size_t i = 0; i < count_; ++i)
      if (at(i) == key) fail("duplicate field `" + std::string(key) + "`");
    if (count_ < inline_.size()) inline_[count_] = key;
    else more_.push_back(key);
    ++count_;
  }

 private:
  std::string_view at(std::size_t i) const { return i < inline_.size() ? inline_[i] : more_[i - inline_.size()]; }

  std::array<std::string_view, 8> inline_;
  std::vector<std::string_view> more_;
  std::size_t count_ = 0;
};

// An attribute a record reads: its local name and where its value goes.
struct AttrField {
  std::string_view name;
  std::variant<Raw*, double*, std::optional<double>*> target;
};

// The bytes each stored part adds to the simplified document besides its texts: its keys,
// quotes and punctuation, and its numbers at their shortest.
constexpr std::size_t kAttributeBytes = 50;   // {"feature":"","name":"","physicalUnit":"","pretty":""},
constexpr std::size_t kWheelBytes = 24;       // {"name":"","slots":[]},
constexpr std::size_t kSlotBytes = 23;        // {"color":"","name":""},
constexpr std::size_t kModelBytes = 74;       // {"file":"","height":0,"length":0,"name":"","primitiveType":"","width":0},
constexpr std::size_t kNodeBytes = 55;        // {"model":"","name":"","position":"","type":"Geometry"},
constexpr std::size_t kModeBytes = 43;        // {"channelCount":0,"geometry":"","name":""},
constexpr std::size_t kConnectorBytes = 21;   // {"name":"","type":""},

class Reader {
 public:
  explicit Reader(std::string_view xml, Description& out)
      : pull_(xml), out_(out), documentRoom_(2 * xml.size() + (1u << 20)) {
    out_.text = xml;
  }

  void root() {
    while (true) {
      const Event& e = next();
      if (e.kind == EventKind::Text) fail("Expecting `Event::Start`");
      if (e.kind == EventKind::Eof) fail("Unexpected `Event::Eof`");
      if (e.kind == EventKind::Start || e.kind == EventKind::Empty) break;
    }
    record(current_->kind == EventKind::Empty, {}, [&](std::string_view name, bool empty, Keys& keys) {
      return name == "FixtureType" && optional(out_.fixtureType, name, empty, keys, &Reader::fixtureType);
    });
  }

 private:
  // The next event; CDATA counts as text, blank text is dropped, an XML fault fails.
  const Event& next() {
    if (peeked_) {
      peeked_ = false;
      return *current_;
    }
    while (true) {
      current_ = &pull_.next();
      if (current_->kind == EventKind::Error) fail(pull_.error().failure());
      if (current_->kind != EventKind::CData) return *current_;
      auto first = current_->text.find_first_not_of(" \t\r\n");
      if (first == std::string_view::npos) continue;
      cdataText_ = *current_;
      cdataText_.kind = EventKind::Text;
      cdataText_.text = current_->text.substr(first, current_->text.find_last_not_of(" \t\r\n") + 1 - first);
      current_ = &cdataText_;
      return *current_;
    }
  }

  const Event& peek() {
    if (!peeked_) {
      next();
      peeked_ = true;
    }
    return *current_;
  }

  // Counts a stored part against the room the simplified document has.
  void spend(std::size_t bytes) {
    if (bytes > documentRoom_) fail(kTooLargeDocument);
    documentRoom_ -= bytes;
  }

  // Sets the fields of the element just started from its attributes; a field set twice
  // (two prefixes of one name) fails, its key carrying "@".
  void attributes(std::initializer_list<AttrField> fields) {
    if (const auto& error = pull_.attributeError()) fail(error->failure());
    std::uint32_t set = 0;
    for (const auto& a : pull_.attributes()) {
      // A name that is a field's has no prefix; only the others are looked at again without theirs.
      if (setField(fields, a.name, a, set)) continue;
      if (const std::string_view local = a.localName(); local.size() != a.name.size()) setField(fields, local, a, set);
    }
  }

  bool setField(std::initializer_list<AttrField> fields, std::string_view name, const xml::Attribute& a,
                std::uint32_t& set) {
    std::uint32_t bit = 1;
    for (const auto& field : fields) {
      if (sameName(field.name, name)) {
        if (set & bit) fail("duplicate field `@" + std::string(name) + "`");
        set |= bit;
        std::visit([&](auto* target) { assign(target, a); }, field.target);
        return true;
      }
      bit <<= 1;
    }
    return false;
  }

  // Entities are checked now and replaced when the text is written.
  void assign(Raw* target, const xml::Attribute& a) {
    const bool references = a.raw.find('&') != std::string_view::npos;
    if (references)
      if (auto decoded = xml::unescape(a.raw, a.offset, scratch_); !decoded) fail(decoded.failure().failure());
    *target = Raw{static_cast<std::uint32_t>(a.offset),
                  static_cast<std::uint32_t>(a.raw.size()) | (references ? Raw::kReferences : 0)};
    spend(a.raw.size());
  }
  void assign(double* target, const xml::Attribute& a) { *target = number(a.raw); }
  void assign(std::optional<double>* target, const xml::Attribute& a) { *target = number(a.raw); }

  static double number(std::string_view raw) {
    auto parsed = parseDecimal(raw);
    if (!parsed) fail(parsed.failure());
    return *parsed;
  }

  std::string_view decoded(Raw value) { return decodedText(out_, value, scratch_); }

  // A number as the channel count reads one: 1 when the text is not one.
  std::uint32_t numberOr1(Raw value) { return parseUnsigned(decoded(value)).value_or(1); }

  // Reads the children of the element just started up to its end tag. `onChild`
  // reads the children it knows and answers false for the others, which are skipped.
  template <class OnChild>
  void children(Keys& keys, OnChild onChild) {
    while (true) {
      const Event& e = next();
      if (e.kind == EventKind::End) return;
      if (e.kind == EventKind::Eof) fail("Unexpected `Event::Eof`");
      if (e.kind == EventKind::Text) continue;
      bool childEmpty = e.kind == EventKind::Empty;
      if (!onChild(e.localName(), childEmpty, keys) && !childEmpty) skip();
    }
  }

  // Passes over the element just started; its subtree must still be well formed.
  void skip() {
    if (pull_.skipElement()) return;
    next();  // fails with the XML fault, if that is what stopped it
    fail("Unexpected `Event::Eof`");
  }

  template <class OnChild>
  void record(bool empty, std::initializer_list<AttrField> fields, OnChild onChild) {
    attributes(fields);
    if (empty) return;
    Keys keys;
    children(keys, onChild);
  }

  void plain(bool empty, std::initializer_list<AttrField> fields) {
    record(empty, fields, [](std::string_view, bool, Keys&) { return false; });
  }

  template <class T>
  bool optional(std::optional<T>& field, std::string_view key, bool empty, Keys& keys, T (Reader::*read)(bool)) {
    keys.claim(key);
    field = (this->*read)(empty);
    return true;
  }

  // A run of sibling elements named `key`, added to `list`; it ends before the first other
  // element or the end tag. `range` covers what runs added to the list.
  template <class T>
  bool run(BlockList<T>& list, Range& range, std::string_view key, bool empty, Keys& keys,
           T (Reader::*read)(bool)) {
    keys.claim(key);
    if (range.count == 0) range.first = list.size();
    list.push_back((this->*read)(empty));
    while (true) {
      const Event& e = peek();
      if (e.kind == EventKind::Text) fail("Expecting `Event::Start`");
      if ((e.kind != EventKind::Start && e.kind != EventKind::Empty) || e.localName() != key) break;
      bool childEmpty = e.kind == EventKind::Empty;
      next();
      list.push_back((this->*read)(childEmpty));
    }
    range.count = list.size() - range.first;
    return true;
  }

  GdtfFixtureType fixtureType(bool empty) {
    GdtfFixtureType r;
    record(empty,
           {{"Name", &r.name},
            {"ShortName", &r.shortName},
            {"LongName", &r.longName},
            {"Manufacturer", &r.manufacturer},
            {"Description", &r.description},
            {"FixtureTypeID", &r.fixtureTypeID}},
           [&](std::string_view name, bool e, Keys& keys) {
             if (name == "AttributeDefinitions")
               return optional(r.attributeDefinitions, name, e, keys, &Reader::attributeDefinitions);
             if (name == "Wheels") return optional(r.wheels, name, e, keys, &Reader::wheels);
             if (name == "Models") return optional(r.models, name, e, keys, &Reader::models);
             if (name == "Geometries") {
               keys.claim(name);
               r.hasGeometries = true;
               r.firstGeometry = geometries(e);
               return true;
             }
             if (name == "DMXModes") return optional(r.dmxModes, name, e, keys, &Reader::dmxModes);
             if (name == "PhysicalDescriptions")
               return optional(r.physicalDescriptions, name, e, keys, &Reader::physicalDescriptions);
             return false;
           });
    return r;
  }

  // Attributes stand directly inside or grouped in an "Attributes" child.
  Range attributeDefinitions(bool empty) {
    Range r;
    auto attributeRun = [&](std::string_view name, bool e, Keys& keys) {
      return name == "Attribute" && run(out_.attributes, r, name, e, keys, &Reader::attribute);
    };
    record(empty, {}, [&](std::string_view name, bool e, Keys& keys) {
      if (name != "Attributes") return attributeRun(name, e, keys);
      keys.claim(name);
      record(e, {}, attributeRun);
      return true;
    });
    return r;
  }

  GdtfAttribute attribute(bool empty) {
    GdtfAttribute r;
    spend(kAttributeBytes);
    plain(empty,
          {{"Name", &r.name}, {"Pretty", &r.pretty}, {"Feature", &r.feature}, {"PhysicalUnit", &r.physicalUnit}});
    return r;
  }

  Range wheels(bool empty) {
    Range r;
    record(empty, {}, [&](std::string_view name, bool e, Keys& keys) {
      return name == "Wheel" && run(out_.wheels, r, name, e, keys, &Reader::wheel);
    });
    return r;
  }

  GdtfWheel wheel(bool empty) {
    GdtfWheel r;
    spend(kWheelBytes);
    record(empty, {{"Name", &r.name}}, [&](std::string_view name, bool e, Keys& keys) {
      return name == "Slot" && run(out_.slots, r.slots, name, e, keys, &Reader::slot);
    });
    return r;
  }

  GdtfSlot slot(bool empty) {
    GdtfSlot r;
    spend(kSlotBytes);
    plain(empty, {{"Name", &r.name}, {"Color", &r.color}});
    return r;
  }

  Range models(bool empty) {
    Range r;
    record(empty, {}, [&](std::string_view name, bool e, Keys& keys) {
      return name == "Model" && run(out_.models, r, name, e, keys, &Reader::model);
    });
    return r;
  }

  GdtfModel model(bool empty) {
    GdtfModel r;
    spend(kModelBytes);
    plain(empty, {{"Name", &r.name},
                  {"Length", &r.length},
                  {"Width", &r.width},
                  {"Height", &r.height},
                  {"PrimitiveType", &r.primitiveType},
                  {"File", &r.file}});
    return r;
  }

  // The first item of the top-level list.
  std::uint32_t geometries(bool empty) {
    attributes({});
    std::uint32_t kinds = 0;
    return geometryList(empty, 0, kinds);
  }

  // Every child of a geometry list is one of the geometry kinds; the items kept are linked
  // in document order, and the first one is given, with the kinds kept in `kinds`.
  std::uint32_t geometryList(bool empty, int depth, std::uint32_t& kinds) {
    std::uint32_t first = kNoNode, last = kNoNode;
    if (empty) return first;
    while (true) {
      const Event& e = next();
      if (e.kind == EventKind::End) return first;
      if (e.kind == EventKind::Eof) fail("Unexpected `Event::Eof`");
      if (e.kind == EventKind::Text) failUnknownKind("$text");
      bool childEmpty = e.kind == EventKind::Empty;
      const auto found = geometryKind(e);
      const std::uint32_t node = geometryChild(found->second, childEmpty, depth);
      if (node == kNoNode) continue;
      (last == kNoNode ? first : out_.nodes[last].next) = node;
      last = node;
      kinds |= 1u << static_cast<unsigned>(found->second);
    }
  }

  // A new node of the kind with its three texts.
  std::uint32_t newNode(GeometryKind kind, const Raw (&text)[3]) {
    spend(kNodeBytes);
    GeometryNode node;
    node.kind = kind;
    std::copy(std::begin(text), std::end(text), node.text);
    out_.nodes.push_back(node);
    return out_.nodes.size() - 1;
  }

  // Reads one item; gives its node, or kNoNode for the kinds the document leaves out
  // (read by name only) and for references and wiring objects of the top-level list.
  std::uint32_t geometryChild(GeometryKind kind, bool empty, int depth) {
    const bool nested = depth > 0;
    switch (kind) {
      case GeometryKind::Geometry:
      case GeometryKind::Axis: {
        if (depth >= kMaxGeometryDepth) {
          fail("geometry nesting deeper than " + std::to_string(kMaxGeometryDepth) + " levels");
        }
        Raw text[3];
        attributes({{"Name", &text[0]}, {"Model", &text[1]}, {"Position", &text[2]}});
        const std::uint32_t node = newNode(kind, text);
        std::uint32_t kinds = 0;
        const std::uint32_t first = geometryList(empty, depth + 1, kinds);
        out_.nodes[node].extra[0] = first;
        out_.nodes[node].extra[1] = kinds;
        return node;
      }
      case GeometryKind::Beam: {
        Raw text[3], beamType;
        plain(empty, {{"Name", &text[0]}, {"Model", &text[1]}, {"Position", &text[2]}, {"BeamType", &beamType}});
        const std::uint32_t node = newNode(kind, text);
        out_.nodes[node].extra[0] = beamType.offset;
        out_.nodes[node].extra[1] = beamType.lengthAndFlag;
        return node;
      }
      case GeometryKind::GeometryReference: {
        Raw text[3];
        Range breaks;
        record(empty, {{"Name", &text[0]}, {"Geometry", &text[1]}, {"Position", &text[2]}},
               [&](std::string_view name, bool e, Keys& keys) {
                 return name == "Break" && run(out_.breaks, breaks, name, e, keys, &Reader::dmxBreak);
               });
        if (!nested) {
          out_.breaks.resize(out_.breaks.size() - breaks.count);
          return kNoNode;
        }
        const std::uint32_t node = newNode(kind, text);
        out_.nodes[node].extra[0] = breaks.first;
        out_.nodes[node].extra[1] = breaks.count;
        return node;
      }
      case GeometryKind::WiringObject: {
        Raw text[3];
        GdtfWiringNumbers numbers;
        plain(empty, {{"Name", &text[0]},
                      {"ConnectorType", &text[1]},
                      {"ElectricalPayLoad", &numbers.electricalPayLoad},
                      {"CosPhi", &numbers.cosPhi},
                      {"ComponentType", &text[2]}});
        if (!nested) return kNoNode;
        const std::uint32_t node = newNode(kind, text);
        out_.nodes[node].extra[0] = out_.wiring.size();
        out_.wiring.push_back(numbers);
        return node;
      }
      default: {
        Raw name;
        plain(empty, {{"Name", &name}});
        return kNoNode;
      }
    }
  }

  GdtfBreak dmxBreak(bool empty) {
    Raw dmxBreak, offset;
    plain(empty, {{"DMXBreak", &dmxBreak}, {"DMXOffset", &offset}});
    return {numberOr1(dmxBreak), numberOr1(offset)};
  }

  Range dmxModes(bool empty) {
    Range r;
    record(empty, {}, [&](std::string_view name, bool e, Keys& keys) {
      return name == "DMXMode" && run(out_.modes, r, name, e, keys, &Reader::dmxMode);
    });
    return r;
  }

  GdtfDMXMode dmxMode(bool empty) {
    GdtfDMXMode r;
    spend(kModeBytes);
    record(empty, {{"Name", &r.name}, {"Geometry", &r.geometry}}, [&](std::string_view name, bool e, Keys& keys) {
      return name == "DMXChannels" && optional(r.dmxChannels, name, e, keys, &Reader::dmxChannels);
    });
    return r;
  }

  Range dmxChannels(bool empty) {
    Range r;
    record(empty, {}, [&](std::string_view name, bool e, Keys& keys) {
      return name == "DMXChannel" && run(out_.channels, r, name, e, keys, &Reader::dmxChannel);
    });
    return r;
  }

  GdtfDMXChannel dmxChannel(bool empty) {
    Raw dmxBreak, offset, geometry;
    plain(empty, {{"DMXBreak", &dmxBreak}, {"Offset", &offset}, {"Geometry", &geometry}});
    GdtfDMXChannel r{numberOr1(dmxBreak), geometry, {out_.offsets.size(), 0}};
    // The comma-separated offsets that read as numbers.
    std::string_view list = decoded(offset);
    while (true) {
      const auto comma = list.find(',');
      if (const auto value = parseUnsigned(list.substr(0, comma))) out_.offsets.push_back(*value);
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
    r.offsets.count = out_.offsets.size() - r.offsets.first;
    return r;
  }

  GdtfPhysicalDescriptions physicalDescriptions(bool empty) {
    GdtfPhysicalDescriptions r;
    record(empty, {}, [&](std::string_view name, bool e, Keys& keys) {
      if (name == "Properties") return optional(r.properties, name, e, keys, &Reader::properties);
      if (name == "Connectors") return optional(r.connectors, name, e, keys, &Reader::connectors);
      return false;
    });
    return r;
  }

  GdtfProperties properties(bool empty) {
    GdtfProperties r;
    record(empty, {}, [&](std::string_view name, bool e, Keys& keys) {
      if (name == "Weight") return optional(r.weight, name, e, keys, &Reader::measure);
      if (name == "LegHeight") return optional(r.legHeight, name, e, keys, &Reader::measure);
      return false;
    });
    return r;
  }

  std::optional<double> measure(bool empty) {
    std::optional<double> value;
    plain(empty, {{"Value", &value}});
    return value;
  }

  Range connectors(bool empty) {
    Range r;
    record(empty, {}, [&](std::string_view name, bool e, Keys& keys) {
      return name == "Connector" && run(out_.connectors, r, name, e, keys, &Reader::connector);
    });
    return r;
  }

  GdtfConnector connector(bool empty) {
    GdtfConnector r;
    spend(kConnectorBytes);
    plain(empty, {{"Name", &r.name}, {"Type", &r.type}});
    return r;
  }

  xml::PullReader pull_;
  Description& out_;
  std::size_t documentRoom_;
  std::string scratch_;
  // The reader's own event, or a CDATA section's text as a Text event.
  const Event* current_ = nullptr;
  Event cdataText_;
  bool peeked_ = false;
};

}  // namespace

std::string_view decodedText(const Description& description, Raw value, std::string& scratch) {
  const std::string_view raw = description.raw(value);
  if (!value.hasReferences()) return raw;
  // Its references were checked when it was read.
  const auto decoded = xml::unescape(raw, value.offset, scratch);
  return decoded ? *decoded : std::string_view(scratch);
}

Result<Description> readDescription(std::string_view xml) {
  // Places in the text are kept in 31 bits.
  if (xml.size() >= Raw::kReferences) return Failure{"the description is larger than 2 GiB"};
  Description description;
  try {
    Reader(xml, description).root();
  } catch (const Stop& stop) {
    return stop.failure;
  }
  return description;
}

}  // namespace kalverin::gdtf
