#include "gdtf/channel_count.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "gdtf/number.h"

namespace kalverin::gdtf {
namespace {

// What the count needs of one referenced geometry's (break, offset) pairs: only
// the lowest break matters, with the offsets that come on it.
struct ReferenceBreaks {
  bool any = false;
  std::uint32_t lowestBreak = 0;
  std::vector<std::uint32_t> offsets;  // sorted once collected

  void add(std::uint32_t dmxBreak, std::uint32_t offset) {
    if (!any || dmxBreak < lowestBreak) {
      any = true;
      lowestBreak = dmxBreak;
      offsets.clear();
    }
    if (dmxBreak == lowestBreak) offsets.push_back(offset);
  }
};

using ReferenceMap = std::unordered_map<std::string_view, ReferenceBreaks>;

// The lowest break among the addresses seen and the highest address on it.
class Tally {
 public:
  void add(std::uint32_t dmxBreak, std::uint32_t address) {
    if (!lowestBreak_ || dmxBreak < *lowestBreak_) {
      lowestBreak_ = dmxBreak;
      highest_ = address;
    } else if (dmxBreak == *lowestBreak_) {
      highest_ = std::max(highest_, address);
    }
  }
  std::uint32_t count() const { return lowestBreak_ ? highest_ : 0; }

 private:
  std::optional<std::uint32_t> lowestBreak_;
  std::uint32_t highest_ = 0;
};

std::uint32_t numberOr1(std::string_view text) { return parseUnsigned(text).value_or(1); }

void walkReferences(const std::vector<GeometryChild>& children, ReferenceMap& map) {
  for (const auto& child : children) {
    if (child.kind == GeometryKind::Geometry || child.kind == GeometryKind::Axis) {
      walkReferences(std::get<GdtfGeometry>(child.payload).children, map);
    } else if (child.kind == GeometryKind::GeometryReference) {
      const auto& reference = std::get<GdtfGeometryRef>(child.payload);
      auto& entry = map[reference.geometry];
      for (const auto& b : reference.breaks) entry.add(numberOr1(b.dmxBreak), numberOr1(b.dmxOffset));
    }
  }
}

// The references below every top-level Geometry or Axis named as the mode's geometry.
ReferenceMap collect_reference_breaks(const GdtfDMXMode& mode, const std::vector<GeometryChild>& topLevel) {
  ReferenceMap map;
  for (const auto& child : topLevel) {
    bool node = child.kind == GeometryKind::Geometry || child.kind == GeometryKind::Axis;
    if (node && std::get<GdtfGeometry>(child.payload).name == mode.geometry) {
      walkReferences(std::get<GdtfGeometry>(child.payload).children, map);
    }
  }
  for (auto& [key, entry] : map) std::sort(entry.offsets.begin(), entry.offsets.end());
  return map;
}

// Calls `use` with every offset of a comma-separated list that reads as a number.
template <class Use>
void forEachOffset(std::string_view list, Use use) {
  while (true) {
    auto comma = list.find(',');
    if (auto offset = parseUnsigned(list.substr(0, comma))) use(*offset);
    if (comma == std::string_view::npos) return;
    list.remove_prefix(comma + 1);
  }
}

// The highest of (o + f - 1) mod 2^32 over the offsets o of a referenced geometry.
std::uint32_t highestAddress(const std::vector<std::uint32_t>& offsets, std::uint32_t f) {
  std::uint32_t shift = f - 1;  // wraps like the addresses do
  std::uint32_t lastUnwrapped = std::numeric_limits<std::uint32_t>::max() - shift;
  auto above = std::upper_bound(offsets.begin(), offsets.end(), lastUnwrapped);
  std::uint32_t o = above == offsets.begin() ? offsets.back() : *(above - 1);
  return o + shift;
}

// Adds the addresses of one channel to the tally without listing them.
void channel_addresses(const GdtfDMXChannel& channel, const ReferenceMap& map, Tally& tally) {
  auto entry = map.find(channel.geometry);
  if (entry != map.end()) {
    const auto& breaks = entry->second;
    if (!breaks.any) return;
    forEachOffset(channel.offset,
                  [&](std::uint32_t f) { tally.add(breaks.lowestBreak, highestAddress(breaks.offsets, f)); });
    return;
  }
  std::uint32_t dmxBreak = numberOr1(channel.dmxBreak);
  forEachOffset(channel.offset, [&](std::uint32_t f) { tally.add(dmxBreak, f); });
}

}  // namespace

std::uint32_t channelCount(const GdtfDMXMode& mode, const std::vector<GeometryChild>& topLevel) {
  if (!mode.dmxChannels) return 0;
  auto map = collect_reference_breaks(mode, topLevel);
  Tally tally;
  for (const auto& channel : mode.dmxChannels->channels) channel_addresses(channel, map, tally);
  return tally.count();
}

}  // namespace kalverin::gdtf
