// The read-only model of a GDTF description.xml: only the parts the simplified document
// uses, held compactly beside the text it was read from. Texts are the attribute values as
// written (entities replaced only when they are written out); lists are ranges of flat
// vectors, so a description of many small parts costs little more than its text. Numbers are
// the file's decimals read as doubles, so they are written back as the file has them. Every
// field has a default; nothing is required.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gdtf/block_list.h"

namespace kalverin::gdtf {

// An attribute value as written: a place in the description's text. Empty when absent.
struct Raw {
  static constexpr std::uint32_t kReferences = 1u << 31;
  std::uint32_t offset = 0;
  std::uint32_t lengthAndFlag = 0;  // the length; the top bit set when it holds references to replace

  std::uint32_t length() const { return lengthAndFlag & ~kReferences; }
  bool hasReferences() const { return (lengthAndFlag & kReferences) != 0; }
};

// A run of a flat list: `count` items from `first`.
struct Range {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

struct GdtfAttribute {
  Raw name, pretty, feature, physicalUnit;
};

struct GdtfSlot {
  Raw name, color;
};

struct GdtfWheel {
  Raw name;
  Range slots;
};

struct GdtfModel {
  Raw name;
  double length = 0, width = 0, height = 0;
  Raw primitiveType, file;
};

// The geometry kinds, in the order the unknown-kind message lists them.
enum class GeometryKind : std::uint8_t {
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

inline constexpr std::uint32_t kNoNode = UINT32_MAX;

// One kept item of a geometry list, its texts by kind:
//   Geometry, Axis: name, model, position; the first item of its own list and the kinds
//     among its items, a bit each
//   Beam: name, model, position and its beam type
//   GeometryReference: name, geometry, position and the range of its (break, offset) pairs
//   WiringObject: name, connectorType, componentType and the place of its numbers
struct GeometryNode {
  Raw text[3];
  std::uint32_t extra[2] = {kNoNode, 0};
  std::uint32_t next = kNoNode;  // the next item of the same list
  GeometryKind kind = GeometryKind::Geometry;

  std::uint32_t firstChild() const { return extra[0]; }
  bool hasChild(GeometryKind kind) const { return (extra[1] >> static_cast<unsigned>(kind)) & 1; }
  Raw beamType() const { return {extra[0], extra[1]}; }
  Range breaks() const { return {extra[0], extra[1]}; }
  std::uint32_t wiring() const { return extra[0]; }
};

struct GdtfWiringNumbers {
  std::optional<double> electricalPayLoad, cosPhi;
};

// A reference's Break, read as the channel count reads it: numbers, 1 when unreadable.
struct GdtfBreak {
  std::uint32_t dmxBreak, offset;
};

// A DMX channel as the channel count reads it.
struct GdtfDMXChannel {
  std::uint32_t dmxBreak;  // 1 when unreadable
  Raw geometry;
  Range offsets;  // the offsets that read as numbers
};

struct GdtfDMXMode {
  Raw name, geometry;
  std::optional<Range> dmxChannels;
};

struct GdtfConnector {
  Raw name, type;
};

// "Weight" and "LegHeight" hold one optional value each.
struct GdtfProperties {
  std::optional<std::optional<double>> weight, legHeight;
};

struct GdtfPhysicalDescriptions {
  std::optional<GdtfProperties> properties;
  std::optional<Range> connectors;
};

struct GdtfFixtureType {
  Raw name, shortName, longName, manufacturer, description, fixtureTypeID;
  std::optional<Range> attributeDefinitions, wheels, models, dmxModes;
  bool hasGeometries = false;
  std::uint32_t firstGeometry = kNoNode;  // of the top-level list
  std::optional<GdtfPhysicalDescriptions> physicalDescriptions;
};

struct Description {
  std::string_view text;  // what every Raw points into
  std::optional<GdtfFixtureType> fixtureType;
  BlockList<GdtfAttribute> attributes;
  BlockList<GdtfWheel> wheels;
  BlockList<GdtfSlot> slots;
  BlockList<GdtfModel> models;
  BlockList<GeometryNode> nodes;
  BlockList<GdtfWiringNumbers> wiring;
  BlockList<GdtfBreak> breaks;
  BlockList<GdtfDMXMode> modes;
  BlockList<GdtfDMXChannel> channels;
  BlockList<std::uint32_t> offsets;
  BlockList<GdtfConnector> connectors;

  std::string_view raw(Raw value) const { return text.substr(value.offset, value.length()); }
};

}  // namespace kalverin::gdtf
