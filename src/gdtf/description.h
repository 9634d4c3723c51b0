// The typed, read-only model of a GDTF description.xml: only the parts the
// simplified document uses. Every field has a default; nothing is required.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kalverin::gdtf {

struct GdtfAttribute {
  std::string name, pretty, feature, physicalUnit;
};

struct GdtfAttributeDefinitions {
  // Attributes directly inside the element and inside its "Attributes" group, in document order.
  std::vector<GdtfAttribute> attributes;
};

struct GdtfSlot {
  std::string name, color;
};

struct GdtfWheel {
  std::string name;
  std::vector<GdtfSlot> slots;
};

struct GdtfWheels {
  std::vector<GdtfWheel> wheels;
};

struct GdtfModel {
  std::string name;
  float length = 0, width = 0, height = 0;
  std::string primitiveType, file;
};

struct GdtfModels {
  std::vector<GdtfModel> models;
};

// The geometry kinds, in the order the unknown-kind message lists them.
enum class GeometryKind {
  Geometry,
  Axis,
  Beam,
  GeometryReference,
  FilterBeam,
  FilterColor,
  FilterGobo,
  FilterShaper,
  Display,
  MediaServerLayer,
  MediaServerCamera,
  MediaServerMaster,
  WiringObject,
  Motor,
  Support,
  Magnet,
  LaserProtocol,
  Laser,
  Inventory,
  Structure,
};

struct GeometryChild;

// A "Geometry" or an "Axis": both own a list of child geometries.
struct GdtfGeometry {
  std::string name, model, position;
  std::vector<GeometryChild> children;
};
using GdtfAxis = GdtfGeometry;

struct GdtfBeam {
  std::string name, model, position, beamType;
};

struct GdtfBreak {
  std::string dmxBreak, dmxOffset;
};

struct GdtfGeometryRef {
  std::string name, geometry, position;
  std::vector<GdtfBreak> breaks;
};

struct GdtfWiringObject {
  std::string name, connectorType;
  std::optional<float> electricalPayLoad, cosPhi;
  std::string componentType;
};

// The kinds read by name only.
struct GdtfNamedElem {
  std::string name;
};

struct GeometryChild {
  GeometryKind kind;
  std::variant<GdtfGeometry, GdtfBeam, GdtfGeometryRef, GdtfWiringObject, GdtfNamedElem> payload;
};

struct GdtfGeometries {
  std::vector<GeometryChild> children;
};

struct GdtfDMXChannel {
  std::string dmxBreak, offset, geometry;
};

struct GdtfDMXChannels {
  std::vector<GdtfDMXChannel> channels;
};

struct GdtfDMXMode {
  std::string name, geometry;
  std::optional<GdtfDMXChannels> dmxChannels;
};

struct GdtfDMXModes {
  std::vector<GdtfDMXMode> modes;
};

// "Weight" and "LegHeight" share this shape.
struct GdtfWeight {
  std::optional<float> value;
};
using GdtfLegHeight = GdtfWeight;

struct GdtfProperties {
  std::optional<GdtfWeight> weight;
  std::optional<GdtfLegHeight> legHeight;
};

struct GdtfConnector {
  std::string name, type;
};

struct GdtfConnectors {
  std::vector<GdtfConnector> connectors;
};

struct GdtfPhysicalDescriptions {
  std::optional<GdtfProperties> properties;
  std::optional<GdtfConnectors> connectors;
};

struct GdtfFixtureType {
  std::string name, shortName, longName, manufacturer, description, fixtureTypeID;
  std::optional<GdtfAttributeDefinitions> attributeDefinitions;
  std::optional<GdtfWheels> wheels;
  std::optional<GdtfModels> models;
  std::optional<GdtfGeometries> geometries;
  std::optional<GdtfDMXModes> dmxModes;
  std::optional<GdtfPhysicalDescriptions> physicalDescriptions;
};

struct GdtfRoot {
  std::optional<GdtfFixtureType> fixtureType;
};

}  // namespace kalverin::gdtf
