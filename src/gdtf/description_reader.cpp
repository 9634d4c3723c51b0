#include "gdtf/description_reader.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "gdtf/number.h"
#include "xml/xml_reader.h"

namespace kalverin::gdtf {
namespace {

using xml::Event;
using xml::EventKind;

struct ReadFailure {
  std::string message;
};

[[noreturn]] void fail(std::string message) { throw ReadFailure{std::move(message)}; }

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

// The keys already set within one element.
class Keys {
 public:
  void claim(std::string key) {
    for (const auto& k : keys_) {
      if (k == key) fail("duplicate field `" + key + "`");
    }
    keys_.push_back(std::move(key));
  }

 private:
  std::vector<std::string> keys_;
};

// An attribute a record reads: its local name and where its value goes.
struct AttrField {
  std::string_view name;
  std::variant<std::string*, float*, std::optional<float>*> target;
};

class Reader {
 public:
  explicit Reader(std::string_view xml) : pull_(xml) {}

  GdtfRoot root() {
    while (true) {
      const Event& e = next();
      if (e.kind == EventKind::Text) fail("Expecting `Event::Start`");
      if (e.kind == EventKind::Eof) fail("Unexpected `Event::Eof`");
      if (e.kind == EventKind::Start || e.kind == EventKind::Empty) break;
    }
    GdtfRoot r;
    record(current_.kind == EventKind::Empty, {}, [&](std::string_view name, bool empty, Keys& keys) {
      return name == "FixtureType" && optional(r.fixtureType, name, empty, keys, &Reader::fixtureType);
    });
    return r;
  }

 private:
  // The next event; CDATA counts as text, blank text is dropped, an XML fault fails.
  const Event& next() {
    if (peeked_) {
      peeked_ = false;
      return current_;
    }
    while (true) {
      current_ = pull_.next();
      if (current_.kind == EventKind::Error) fail(pull_.error().message());
      if (current_.kind != EventKind::CData) return current_;
      auto first = current_.text.find_first_not_of(" \t\r\n");
      if (first == std::string_view::npos) continue;
      current_.kind = EventKind::Text;
      current_.text = current_.text.substr(first, current_.text.find_last_not_of(" \t\r\n") + 1 - first);
      return current_;
    }
  }

  const Event& peek() {
    if (!peeked_) {
      next();
      peeked_ = true;
    }
    return current_;
  }

  // Sets the fields of the element just started from its attributes.
  void attributes(Keys& keys, std::initializer_list<AttrField> fields) {
    if (const auto& error = pull_.attributeError()) fail(error->message());
    for (const auto& a : pull_.attributes()) {
      for (const auto& field : fields) {
        if (field.name != a.localName()) continue;
        keys.claim("@" + std::string(field.name));
        std::visit([&](auto* target) { assign(target, a); }, field.target);
      }
    }
  }

  void assign(std::string* target, const xml::Attribute& a) {
    if (auto error = xml::unescape(a.raw, a.offset, *target)) fail(error->message());
  }
  void assign(float* target, const xml::Attribute& a) { *target = number(a.raw); }
  void assign(std::optional<float>* target, const xml::Attribute& a) { *target = number(a.raw); }

  static float number(std::string_view raw) {
    auto parsed = parseFloat32(raw);
    if (auto* message = std::get_if<std::string>(&parsed)) fail(*message);
    return std::get<float>(parsed);
  }

  // Reads the children of the element just started up to its end tag. `onChild`
  // reads the children it knows and answers false for the others, which are skipped.
  template <class OnChild>
  void children(bool empty, Keys& keys, OnChild onChild) {
    if (empty) return;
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
    Keys keys;
    attributes(keys, fields);
    children(empty, keys, onChild);
  }

  void plain(bool empty, std::initializer_list<AttrField> fields) {
    record(empty, fields, [](std::string_view, bool, Keys&) { return false; });
  }

  template <class T>
  bool optional(std::optional<T>& field, std::string_view key, bool empty, Keys& keys, T (Reader::*read)(bool)) {
    keys.claim(std::string(key));
    field = (this->*read)(empty);
    return true;
  }

  // A run of sibling elements named `key`; it ends before the first other element or the end tag.
  template <class T>
  bool run(std::vector<T>& list, std::string_view key, bool empty, Keys& keys, T (Reader::*read)(bool)) {
    keys.claim(std::string(key));
    list.push_back((this->*read)(empty));
    while (true) {
      const Event& e = peek();
      if (e.kind == EventKind::Text) fail("Expecting `Event::Start`");
      if ((e.kind != EventKind::Start && e.kind != EventKind::Empty) || e.localName() != key) return true;
      bool childEmpty = e.kind == EventKind::Empty;
      next();
      list.push_back((this->*read)(childEmpty));
    }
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
             if (name == "Geometries") return optional(r.geometries, name, e, keys, &Reader::geometries);
             if (name == "DMXModes") return optional(r.dmxModes, name, e, keys, &Reader::dmxModes);
             if (name == "PhysicalDescriptions")
               return optional(r.physicalDescriptions, name, e, keys, &Reader::physicalDescriptions);
             return false;
           });
    return r;
  }

  // Attributes stand directly inside or grouped in an "Attributes" child.
  GdtfAttributeDefinitions attributeDefinitions(bool empty) {
    GdtfAttributeDefinitions r;
    auto attributeRun = [&](std::string_view name, bool e, Keys& keys) {
      return name == "Attribute" && run(r.attributes, name, e, keys, &Reader::attribute);
    };
    record(empty, {}, [&](std::string_view name, bool e, Keys& keys) {
      if (name != "Attributes") return attributeRun(name, e, keys);
      keys.claim(std::string(name));
      record(e, {}, attributeRun);
      return true;
    });
    return r;
  }

  GdtfAttribute attribute(bool empty) {
    GdtfAttribute r;
    plain(empty,
          {{"Name", &r.name}, {"Pretty", &r.pretty}, {"Feature", &r.feature}, {"PhysicalUnit", &r.physicalUnit}});
    return r;
  }

  GdtfWheels wheels(bool empty) {
    GdtfWheels r;
    record(empty, {}, [&](std::string_view name, bool e, Keys& keys) {
      return name == "Wheel" && run(r.wheels, name, e, keys, &Reader::wheel);
    });
    return r;
  }

  GdtfWheel wheel(bool empty) {
    GdtfWheel r;
    record(empty, {{"Name", &r.name}}, [&](std::string_view name, bool e, Keys& keys) {
      return name == "Slot" && run(r.slots, name, e, keys, &Reader::slot);
    });
    return r;
  }

  GdtfSlot slot(bool empty) {
    GdtfSlot r;
    plain(empty, {{"Name", &r.name}, {"Color", &r.color}});
    return r;
  }

  GdtfModels models(bool empty) {
    GdtfModels r;
    record(empty, {}, [&](std::string_view name, bool e, Keys& keys) {
      return name == "Model" && run(r.models, name, e, keys, &Reader::model);
    });
    return r;
  }

  GdtfModel model(bool empty) {
    GdtfModel r;
    plain(empty, {{"Name", &r.name},
                  {"Length", &r.length},
                  {"Width", &r.width},
                  {"Height", &r.height},
                  {"PrimitiveType", &r.primitiveType},
                  {"File", &r.file}});
    return r;
  }

  GdtfGeometries geometries(bool empty) {
    GdtfGeometries r;
    Keys keys;
    attributes(keys, {});
    geometryList(empty, r.children, 0);
    return r;
  }

  // Every child of a geometry list is one of the geometry kinds.
  void geometryList(bool empty, std::vector<GeometryChild>& list, int depth) {
    if (empty) return;
    while (true) {
      const Event& e = next();
      if (e.kind == EventKind::End) return;
      if (e.kind == EventKind::Eof) fail("Unexpected `Event::Eof`");
      if (e.kind == EventKind::Text) failUnknownKind("$text");
      auto name = e.localName();
      bool childEmpty = e.kind == EventKind::Empty;
      auto found =
          std::find_if(kGeometryKinds.begin(), kGeometryKinds.end(), [&](const auto& k) { return k.first == name; });
      if (found == kGeometryKinds.end()) failUnknownKind(name);
      list.push_back(geometryChild(found->second, childEmpty, depth));
    }
  }

  GeometryChild geometryChild(GeometryKind kind, bool empty, int depth) {
    switch (kind) {
      case GeometryKind::Geometry:
      case GeometryKind::Axis: {
        if (depth >= kMaxGeometryDepth) {
          fail("geometry nesting deeper than " + std::to_string(kMaxGeometryDepth) + " levels");
        }
        GdtfGeometry r;
        Keys keys;
        attributes(keys, {{"Name", &r.name}, {"Model", &r.model}, {"Position", &r.position}});
        geometryList(empty, r.children, depth + 1);
        return {kind, std::move(r)};
      }
      case GeometryKind::Beam: {
        GdtfBeam r;
        plain(empty, {{"Name", &r.name}, {"Model", &r.model}, {"Position", &r.position}, {"BeamType", &r.beamType}});
        return {kind, std::move(r)};
      }
      case GeometryKind::GeometryReference: {
        GdtfGeometryRef r;
        record(empty, {{"Name", &r.name}, {"Geometry", &r.geometry}, {"Position", &r.position}},
               [&](std::string_view name, bool e, Keys& keys) {
                 return name == "Break" && run(r.breaks, name, e, keys, &Reader::dmxBreak);
               });
        return {kind, std::move(r)};
      }
      case GeometryKind::WiringObject: {
        GdtfWiringObject r;
        plain(empty, {{"Name", &r.name},
                      {"ConnectorType", &r.connectorType},
                      {"ElectricalPayLoad", &r.electricalPayLoad},
                      {"CosPhi", &r.cosPhi},
                      {"ComponentType", &r.componentType}});
        return {kind, std::move(r)};
      }
      default: {
        GdtfNamedElem r;
        plain(empty, {{"Name", &r.name}});
        return {kind, std::move(r)};
      }
    }
  }

  GdtfBreak dmxBreak(bool empty) {
    GdtfBreak r;
    plain(empty, {{"DMXBreak", &r.dmxBreak}, {"DMXOffset", &r.dmxOffset}});
    return r;
  }

  GdtfDMXModes dmxModes(bool empty) {
    GdtfDMXModes r;
    record(empty, {}, [&](std::string_view name, bool e, Keys& keys) {
      return name == "DMXMode" && run(r.modes, name, e, keys, &Reader::dmxMode);
    });
    return r;
  }

  GdtfDMXMode dmxMode(bool empty) {
    GdtfDMXMode r;
    record(empty, {{"Name", &r.name}, {"Geometry", &r.geometry}}, [&](std::string_view name, bool e, Keys& keys) {
      return name == "DMXChannels" && optional(r.dmxChannels, name, e, keys, &Reader::dmxChannels);
    });
    return r;
  }

  GdtfDMXChannels dmxChannels(bool empty) {
    GdtfDMXChannels r;
    record(empty, {}, [&](std::string_view name, bool e, Keys& keys) {
      return name == "DMXChannel" && run(r.channels, name, e, keys, &Reader::dmxChannel);
    });
    return r;
  }

  GdtfDMXChannel dmxChannel(bool empty) {
    GdtfDMXChannel r;
    plain(empty, {{"DMXBreak", &r.dmxBreak}, {"Offset", &r.offset}, {"Geometry", &r.geometry}});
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

  GdtfWeight measure(bool empty) {
    GdtfWeight r;
    plain(empty, {{"Value", &r.value}});
    return r;
  }

  GdtfConnectors connectors(bool empty) {
    GdtfConnectors r;
    record(empty, {}, [&](std::string_view name, bool e, Keys& keys) {
      return name == "Connector" && run(r.connectors, name, e, keys, &Reader::connector);
    });
    return r;
  }

  GdtfConnector connector(bool empty) {
    GdtfConnector r;
    plain(empty, {{"Name", &r.name}, {"Type", &r.type}});
    return r;
  }

  xml::PullReader pull_;
  Event current_;
  bool peeked_ = false;
};

}  // namespace

std::variant<GdtfRoot, std::string> readDescription(std::string_view xml) {
  try {
    return Reader(xml).root();
  } catch (const ReadFailure& failure) {
    return failure.message;
  }
}

}  // namespace kalverin::gdtf
