// The number of DMX channels a mode spans, from its channels' offsets and the
// breaks of the geometry references below the mode's geometry.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gdtf/description.h"

namespace kalverin::gdtf {

// The (break, offset) pairs of one referenced geometry, the offsets of each break sorted
// once collected.
struct ReferenceBreaks {
  using Offsets = std::map<std::uint32_t, std::vector<std::uint32_t>>;
  Offsets offsetsByBreak;
  // Filled once collected, so the lowest break that has an address for an offset is
  // searched for, not tried break by break: the breaks in order, the lowest offset of
  // each break and all before it, and for offsets 0 and 1 the first break that has one.
  std::vector<Offsets::const_iterator> inOrder;
  std::vector<std::uint32_t> lowestOffsetUpTo;
  std::size_t firstForSmallOffset[2] = {0, 0};

  void add(std::uint32_t dmxBreak, std::uint32_t offset) { offsetsByBreak[dmxBreak].push_back(offset); }
};

// Names found by their text wherever it stands, with no copy made to look one up.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
template <class T>
using ByName = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

// The references below a mode's geometry, by the name of the geometry they reference.
using ReferenceMap = ByName<ReferenceBreaks>;

// Counts the modes of one fixture type. The references below a geometry are
// collected once however many modes name it, and the top-level geometries are
// found by name, so many modes over a large tree stay cheap.
class ChannelCounter {
 public:
  // `description` must outlive the counter.
  explicit ChannelCounter(const Description& description);

  std::uint32_t count(const GdtfDMXMode& mode);

 private:
  const ReferenceMap& referencesBelow(std::string_view modeGeometry);
  void walkReferences(std::uint32_t firstChild, ReferenceMap& map);
  std::string_view text(Raw value);

  const Description& description_;
  std::string scratch_;
  // The top-level Geometry and Axis items of each name a mode names, in document order.
  ByName<std::vector<std::uint32_t>> topLevelByName_;
  ByName<ReferenceMap> referenceMaps_;
};

}  // namespace kalverin::gdtf
