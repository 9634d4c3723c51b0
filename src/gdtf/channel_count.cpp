#include "gdtf/channel_count.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "gdtf/number.h"

namespace kalverin::gdtf {
namespace {

// The (break, offset) pairs of one referenced geometry, the offsets of each break sorted
// once collected.
struct ReferenceBreaks {
  std::map<std::uint32_t, std::vector<std::uint32_t>> offsetsByBreak;

  void add(std::uint32_t dmxBreak, std::uint32_t offset) { offsetsByBreak[dmxBreak].push_back(offset); }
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
  for (auto& [key, entry] : map) {
    for (auto& [dmxBreak, offsets] : entry.offsetsByBreak) std::sort(offsets.begin(), offsets.end());
  }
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

constexpr std::uint64_t kHighestAddress = std::numeric_limits<std::uint32_t>::max();

// The address o + f - 1 of offset f from o; none when it would fall below 1 or past
// 2^32 - 1, where no channel is: addresses never wrap round.
std::optional<std::uint32_t> addressOf(std::uint64_t o, std::uint32_t f) {
  std::uint64_t next = o + f;
  if (next < 2 || next - 1 > kHighestAddress) return std::nullopt;
  return static_cast<std::uint32_t>(next - 1);
}

// The highest address of offset f over the sorted offsets of a referenced geometry.
std::optional<std::uint32_t> highestAddress(const std::vector<std::uint32_t>& offsets, std::uint32_t f) {
  std::uint64_t highestOffset = kHighestAddress + 1 - f;
  auto above = std::upper_bound(offsets.begin(), offsets.end(), highestOffset);
  if (above == offsets.begin()) return std::nullopt;
  return addressOf(*(above - 1), f);
}

// Adds the addresses of one channel to the tally without listing them: per offset, the
// highest address on the lowest break that has one.
void channel_addresses(const GdtfDMXChannel& channel, const ReferenceMap& map, Tally& tally) {
  auto entry = map.find(channel.geometry);
  if (entry != map.end()) {
    forEachOffset(channel.offset, [&](std::uint32_t f) {
      for (const auto& [dmxBreak, offsets] : entry->second.offsetsByBreak) {
        if (auto address = highestAddress(offsets, f)) {
          tally.add(dmxBreak, *address);
          return;
        }
      }
    });
    return;
  }
  std::uint32_t dmxBreak = numberOr1(channel.dmxBreak);
  forEachOffset(channel.offset, [&](std::uint32_t f) {
    if (f > 0) tally.add(dmxBreak, f);
  });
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
