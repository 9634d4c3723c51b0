#include "gdtf/simplified_document.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "gdtf/channel_count.h"
#include "gdtf/description_reader.h"

namespace kalverin::gdtf {
namespace {

// Sorted keys: nlohmann::json keeps objects in std::map order, which is byte order.
using Json = nlohmann::json;

// The exact double of a single-precision number; null when it is not finite.
Json number(float value) { return std::isfinite(value) ? Json(static_cast<double>(value)) : Json(nullptr); }
Json number(const std::optional<float>& value) { return value ? number(*value) : Json(nullptr); }

Json serialize_beam(const GdtfBeam& beam) {
  return {{"beamType", beam.beamType},
          {"model", beam.model},
          {"name", beam.name},
          {"position", beam.position},
          {"type", "Beam"}};
}

Json serialize_reference(const GdtfGeometryRef& reference) {
  return {{"geometry", reference.geometry},
          {"name", reference.name},
          {"position", reference.position},
          {"type", "GeometryReference"}};
}

Json serialize_wiring(const GdtfWiringObject& wiring) {
  return {{"componentType", wiring.componentType},
          {"connectorType", wiring.connectorType},
          {"cosPhi", number(wiring.cosPhi)},
          {"electricalPayLoad", number(wiring.electricalPayLoad)},
          {"name", wiring.name}};
}

Json serialize_geometry(const GdtfGeometry& node, GeometryKind kind);

// Sorts a node's children by kind into its list keys, leaving out empty lists.
void collect_children(const std::vector<GeometryChild>& children, Json& node) {
  for (const auto& child : children) {
    switch (child.kind) {
      case GeometryKind::Geometry:
        node["geometries"].push_back(serialize_geometry(std::get<GdtfGeometry>(child.payload), child.kind));
        break;
      case GeometryKind::Axis:
        node["axes"].push_back(serialize_geometry(std::get<GdtfGeometry>(child.payload), child.kind));
        break;
      case GeometryKind::Beam:
        node["beams"].push_back(serialize_beam(std::get<GdtfBeam>(child.payload)));
        break;
      case GeometryKind::GeometryReference:
        node["geometryReferences"].push_back(serialize_reference(std::get<GdtfGeometryRef>(child.payload)));
        break;
      case GeometryKind::WiringObject:
        node["wiringObjects"].push_back(serialize_wiring(std::get<GdtfWiringObject>(child.payload)));
        break;
      default:
        break;
    }
  }
}

// A Geometry or Axis node with its child lists.
Json serialize_geometry(const GdtfGeometry& node, GeometryKind kind) {
  Json out = {{"model", node.model},
              {"name", node.name},
              {"position", node.position},
              {"type", kind == GeometryKind::Axis ? "Axis" : "Geometry"}};
  collect_children(node.children, out);
  return out;
}

// The top-level list keeps only Geometry, Axis and Beam items, in document order.
Json topLevelGeometries(const std::vector<GeometryChild>& children) {
  Json list = Json::array();
  for (const auto& child : children) {
    if (child.kind == GeometryKind::Geometry || child.kind == GeometryKind::Axis) {
      list.push_back(serialize_geometry(std::get<GdtfGeometry>(child.payload), child.kind));
    } else if (child.kind == GeometryKind::Beam) {
      list.push_back(serialize_beam(std::get<GdtfBeam>(child.payload)));
    }
  }
  return list;
}

// Maps each element of `items` with `make` into a JSON list.
template <class T, class Make>
Json listOf(const std::vector<T>& items, Make make) {
  Json list = Json::array();
  for (const auto& item : items) list.push_back(make(item));
  return list;
}

// The list inside an optional part; empty when the part is absent.
template <class Holder, class T>
const std::vector<T>& listIn(const std::optional<Holder>& holder, std::vector<T> Holder::*list) {
  static const std::vector<T> empty;
  return holder ? (*holder).*list : empty;
}

Json attributeDefinitions(const GdtfFixtureType& type) {
  return {
      {"attributes",
       listOf(listIn(type.attributeDefinitions, &GdtfAttributeDefinitions::attributes), [](const GdtfAttribute& a) {
         return Json{{"feature", a.feature}, {"name", a.name}, {"physicalUnit", a.physicalUnit}, {"pretty", a.pretty}};
       })}};
}

Json dmxModes(const GdtfFixtureType& type) {
  const auto& topLevel = listIn(type.geometries, &GdtfGeometries::children);
  return {
      {"dmxModes", listOf(listIn(type.dmxModes, &GdtfDMXModes::modes), [&](const GdtfDMXMode& mode) {
         return Json{{"channelCount", channelCount(mode, topLevel)}, {"geometry", mode.geometry}, {"name", mode.name}};
       })}};
}

Json models(const GdtfFixtureType& type) {
  return {{"models", listOf(listIn(type.models, &GdtfModels::models), [](const GdtfModel& m) {
             return Json{{"file", m.file}, {"height", number(m.height)},       {"length", number(m.length)},
                         {"name", m.name}, {"primitiveType", m.primitiveType}, {"width", number(m.width)}};
           })}};
}

Json wheels(const GdtfFixtureType& type) {
  return {{"wheels", listOf(listIn(type.wheels, &GdtfWheels::wheels), [](const GdtfWheel& w) {
             return Json{{"name", w.name}, {"slots", listOf(w.slots, [](const GdtfSlot& s) {
                                              return Json{{"color", s.color}, {"name", s.name}};
                                            })}};
           })}};
}

Json measure(const std::optional<GdtfWeight>& m) { return m ? number(m->value) : Json(nullptr); }

Json physicalDescriptions(const GdtfFixtureType& type) {
  if (!type.physicalDescriptions) return nullptr;
  const auto& physical = *type.physicalDescriptions;
  Json properties = nullptr;
  if (physical.properties) {
    properties = {{"legHeight", measure(physical.properties->legHeight)},
                  {"weight", measure(physical.properties->weight)}};
  }
  return {{"connectors", listOf(listIn(physical.connectors, &GdtfConnectors::connectors),
                                [](const GdtfConnector& c) {
                                  return Json{{"name", c.name}, {"type", c.type}};
                                })},
          {"properties", properties}};
}

Json fixtureType(const GdtfFixtureType& type) {
  return {{"attributeDefinitions", attributeDefinitions(type)},
          {"description", type.description},
          {"dmxModes", dmxModes(type)},
          {"fixtureTypeID", type.fixtureTypeID},
          {"geometries", {{"geometries", topLevelGeometries(listIn(type.geometries, &GdtfGeometries::children))}}},
          {"longName", type.longName},
          {"manufacturer", type.manufacturer},
          {"models", models(type)},
          {"name", type.name},
          {"physicalDescriptions", physicalDescriptions(type)},
          {"shortName", type.shortName},
          {"wheels", wheels(type)}};
}

}  // namespace

Simplified simplify_gdtf_xml(std::string_view descriptionXml) {
  auto read = readDescription(descriptionXml);
  if (auto* message = std::get_if<std::string>(&read)) return {false, "Failed to parse GDTF XML: " + *message};
  const auto& root = std::get<GdtfRoot>(read);
  static const GdtfFixtureType empty;
  Json document = {{"dataVersion", "1.2"}, {"fixtureType", fixtureType(root.fixtureType ? *root.fixtureType : empty)}};
  return {true, document.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

}  // namespace kalverin::gdtf
