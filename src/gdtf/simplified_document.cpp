#include "gdtf/simplified_document.h"

#include "gdtf/channel_count.h"
#include "gdtf/description_reader.h"
#include "json/text_writer.h"

namespace kalverin::gdtf {
namespace {

// Written as it is walked, every object's keys in byte order, so a description
// of many small parts never becomes a tree of JSON values first.
class DocumentWriter {
 public:
  std::string write(const GdtfFixtureType& type) {
    out_.beginObject().key("dataVersion").text("1.2").key("fixtureType");
    fixtureType(type);
    out_.endObject();
    return std::move(out_).take();
  }

 private:
  void text(std::string_view key, std::string_view value) { out_.key(key).text(value); }
  void number(std::string_view key, float value) { out_.key(key).number(static_cast<double>(value)); }
  void number(std::string_view key, const std::optional<float>& value) {
    if (value) number(key, *value);
    else out_.key(key).null();
  }

  // An object whose only key holds the list `items`, each written by `item`.
  template <class T, class Item>
  void wrappedList(std::string_view key, const std::vector<T>& items, Item item) {
    out_.beginObject().key(key);
    list(items, item);
    out_.endObject();
  }

  template <class T, class Item>
  void list(const std::vector<T>& items, Item item) {
    out_.beginArray();
    for (const auto& i : items) item(i);
    out_.endArray();
  }

  // The list inside an optional part; empty when the part is absent.
  template <class Holder, class T>
  static const std::vector<T>& listIn(const std::optional<Holder>& holder, std::vector<T> Holder::*member) {
    static const std::vector<T> empty;
    return holder ? (*holder).*member : empty;
  }

  void fixtureType(const GdtfFixtureType& type) {
    const auto& topLevel = listIn(type.geometries, &GdtfGeometries::children);
    out_.beginObject().key("attributeDefinitions");
    wrappedList("attributes", listIn(type.attributeDefinitions, &GdtfAttributeDefinitions::attributes),
                [&](const GdtfAttribute& a) {
                  out_.beginObject();
                  text("feature", a.feature);
                  text("name", a.name);
                  text("physicalUnit", a.physicalUnit);
                  text("pretty", a.pretty);
                  out_.endObject();
                });
    text("description", type.description);
    out_.key("dmxModes");
    ChannelCounter channels(topLevel);
    wrappedList("dmxModes", listIn(type.dmxModes, &GdtfDMXModes::modes), [&](const GdtfDMXMode& mode) {
      out_.beginObject().key("channelCount").unsignedInteger(channels.count(mode));
      text("geometry", mode.geometry);
      text("name", mode.name);
      out_.endObject();
    });
    text("fixtureTypeID", type.fixtureTypeID);
    out_.key("geometries").beginObject().key("geometries").beginArray();
    // The top-level list keeps only Geometry, Axis and Beam items, in document order.
    for (const auto& child : topLevel) {
      if (child.kind == GeometryKind::Geometry || child.kind == GeometryKind::Axis) node(child);
      if (child.kind == GeometryKind::Beam) beam(std::get<GdtfBeam>(child.payload));
    }
    out_.endArray().endObject();
    text("longName", type.longName);
    text("manufacturer", type.manufacturer);
    out_.key("models");
    wrappedList("models", listIn(type.models, &GdtfModels::models), [&](const GdtfModel& m) {
      out_.beginObject();
      text("file", m.file);
      number("height", m.height);
      number("length", m.length);
      text("name", m.name);
      text("primitiveType", m.primitiveType);
      number("width", m.width);
      out_.endObject();
    });
    text("name", type.name);
    out_.key("physicalDescriptions");
    physicalDescriptions(type.physicalDescriptions);
    text("shortName", type.shortName);
    out_.key("wheels");
    wrappedList("wheels", listIn(type.wheels, &GdtfWheels::wheels), [&](const GdtfWheel& w) {
      out_.beginObject();
      text("name", w.name);
      out_.key("slots");
      list(w.slots, [&](const GdtfSlot& s) {
        out_.beginObject();
        text("color", s.color);
        text("name", s.name);
        out_.endObject();
      });
      out_.endObject();
    });
    out_.endObject();
  }

  void physicalDescriptions(const std::optional<GdtfPhysicalDescriptions>& physical) {
    if (!physical) {
      out_.null();
      return;
    }
    out_.beginObject().key("connectors");
    list(listIn(physical->connectors, &GdtfConnectors::connectors), [&](const GdtfConnector& c) {
      out_.beginObject();
      text("name", c.name);
      text("type", c.type);
      out_.endObject();
    });
    out_.key("properties");
    if (physical->properties) {
      out_.beginObject();
      measure("legHeight", physical->properties->legHeight);
      measure("weight", physical->properties->weight);
      out_.endObject();
    } else {
      out_.null();
    }
    out_.endObject();
  }

  void measure(std::string_view key, const std::optional<GdtfWeight>& m) {
    if (m) number(key, m->value);
    else out_.key(key).null();
  }

  void beam(const GdtfBeam& b) {
    out_.beginObject();
    text("beamType", b.beamType);
    text("model", b.model);
    text("name", b.name);
    text("position", b.position);
    text("type", "Beam");
    out_.endObject();
  }

  void reference(const GdtfGeometryRef& r) {
    out_.beginObject();
    text("geometry", r.geometry);
    text("name", r.name);
    text("position", r.position);
    text("type", "GeometryReference");
    out_.endObject();
  }

  void wiring(const GdtfWiringObject& w) {
    out_.beginObject();
    text("componentType", w.componentType);
    text("connectorType", w.connectorType);
    number("cosPhi", w.cosPhi);
    number("electricalPayLoad", w.electricalPayLoad);
    text("name", w.name);
    out_.endObject();
  }

  // The children of `kind` under `key`, the key left out when there are none.
  template <class Write>
  void children(std::string_view key, const std::vector<GeometryChild>& all, GeometryKind kind, Write write) {
    bool any = false;
    for (const auto& child : all) {
      if (child.kind != kind) continue;
      if (!any) out_.key(key).beginArray();
      any = true;
      write(child);
    }
    if (any) out_.endArray();
  }

  // A Geometry or Axis node, its children sorted by kind into its list keys.
  void node(const GeometryChild& child) {
    const auto& g = std::get<GdtfGeometry>(child.payload);
    out_.beginObject();
    children("axes", g.children, GeometryKind::Axis, [&](const GeometryChild& c) { node(c); });
    children("beams", g.children, GeometryKind::Beam,
             [&](const GeometryChild& c) { beam(std::get<GdtfBeam>(c.payload)); });
    children("geometries", g.children, GeometryKind::Geometry, [&](const GeometryChild& c) { node(c); });
    children("geometryReferences", g.children, GeometryKind::GeometryReference,
             [&](const GeometryChild& c) { reference(std::get<GdtfGeometryRef>(c.payload)); });
    text("model", g.model);
    text("name", g.name);
    text("position", g.position);
    text("type", child.kind == GeometryKind::Axis ? "Axis" : "Geometry");
    children("wiringObjects", g.children, GeometryKind::WiringObject,
             [&](const GeometryChild& c) { wiring(std::get<GdtfWiringObject>(c.payload)); });
    out_.endObject();
  }

  json::TextWriter out_;
};

}  // namespace

Simplified simplify_gdtf_xml(std::string_view descriptionXml) {
  auto read = readDescription(descriptionXml);
  if (auto* message = std::get_if<std::string>(&read)) return {false, "Failed to parse GDTF XML: " + *message};
  const auto& root = std::get<GdtfRoot>(read);
  static const GdtfFixtureType empty;
  return {true, DocumentWriter().write(root.fixtureType ? *root.fixtureType : empty)};
}

}  // namespace kalverin::gdtf
