// The number of DMX channels a mode spans, from its channels' offsets and the
// breaks of the geometry references below the mode's geometry.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gdtf/description.h"

namespace kalverin::gdtf {

// What the count needs of the (break, offset) pairs that references name one
// geometry with: only the lowest break matters, with the offsets that come on it.
struct ReferenceBreaks {
  bool any = false;
  std::uint32_t lowestBreak = 0;
  std::vector<std::uint32_t> offsets;  // sorted once collected

  void add(std::uint32_t dmxBreak, std::uint32_t offset);
};

// The references below a mode's geometry, by the name of the geometry they reference.
using ReferenceMap = std::unordered_map<std::string_view, ReferenceBreaks>;

// Counts the modes of one fixture type. The references below a geometry are
// collected once however many modes name it, and the top-level geometries are
// found by name, so many modes over a large tree stay cheap.
class ChannelCounter {
 public:
  // `topLevel` is the fixture type's top-level geometry list; it must outlive the counter.
  explicit ChannelCounter(const std::vector<GeometryChild>& topLevel);

  std::uint32_t count(const GdtfDMXMode& mode);

 private:
  const ReferenceMap& referencesBelow(const std::string& modeGeometry);

  // The top-level Geometry and Axis items by name, in document order.
  std::unordered_map<std::string_view, std::vector<const GdtfGeometry*>> topLevelByName_;
  std::unordered_map<std::string_view, ReferenceMap> referenceMaps_;
};

}  // namespace kalverin::gdtf
