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

// Sorts the offsets of every break and notes where the lookup below starts.
void finish(ReferenceBreaks& breaks) {
  for (auto it = breaks.offsetsByBreak.begin(); it != breaks.offsetsByBreak.end(); ++it) {
    std::sort(it->second.begin(), it->second.end());
    const std::uint32_t lowest = it->second.front();
    breaks.lowestOffsetUpTo.push_back(breaks.inOrder.empty() ? lowest : std::min(lowest, breaks.lowestOffsetUpTo.back()));
    breaks.inOrder.push_back(it);
  }
  // Offset f of 0 or 1 has an address on a break whose highest offset is at least 2 - f.
  for (std::uint32_t f : {0u, 1u}) {
    auto& first = breaks.firstForSmallOffset[f];
    while (first < breaks.inOrder.size() && breaks.inOrder[first]->second.back() < 2 - f) ++first;
  }
}

// The lowest break that has an address for offset f, with the highest address there.
// An offset of 2 or more has one on a break with an offset of at most 2^32 - f.
std::optional<std::pair<std::uint32_t, std::uint32_t>> lowestBreakAddress(const ReferenceBreaks& breaks,
                                                                           std::uint32_t f) {
  std::size_t at;
  if (f < 2) {
    at = breaks.firstForSmallOffset[f];
  } else {
    const std::uint64_t highestOffset = kHighestAddress + 1 - f;
    at = std::partition_point(breaks.lowestOffsetUpTo.begin(), breaks.lowestOffsetUpTo.end(),
                              [&](std::uint32_t o) { return o > highestOffset; }) -
         breaks.lowestOffsetUpTo.begin();
  }
  if (at == breaks.inOrder.size()) return std::nullopt;
  const auto& [dmxBreak, offsets] = *breaks.inOrder[at];
  return std::pair(dmxBreak, *highestAddress(offsets, f));
}

// Adds the addresses of one channel to the tally without listing them: per offset, the
// highest address on the lowest break that has one.
void channel_addresses(const GdtfDMXChannel& channel, const ReferenceMap& map, Tally& tally) {
  auto entry = map.find(channel.geometry);
  if (entry != map.end()) {
    forEachOffset(channel.offset, [&](std::uint32_t f) {
      if (auto address = lowestBreakAddress(entry->second, f)) tally.add(address->first, address->second);
    });
    return;
  }
  std::uint32_t dmxBreak = numberOr1(channel.dmxBreak);
  forEachOffset(channel.offset, [&](std::uint32_t f) {
    if (f > 0) tally.add(dmxBreak, f);
  });
}

}  // namespace

ChannelCounter::ChannelCounter(const std::vector<GeometryChild>& topLevel) {
  for (const auto& child : topLevel) {
    if (child.kind == GeometryKind::Geometry || child.kind == GeometryKind::Axis) {
      const auto& geometry = std::get<GdtfGeometry>(child.payload);
      topLevelByName_[geometry.name].push_back(&geometry);
    }
  }
}

// The references below every top-level Geometry or Axis named as the mode's geometry.
const ReferenceMap& ChannelCounter::referencesBelow(const std::string& modeGeometry) {
  const auto [cached, fresh] = referenceMaps_.try_emplace(modeGeometry);
  if (!fresh) return cached->second;
  ReferenceMap& map = cached->second;
  if (const auto named = topLevelByName_.find(modeGeometry); named != topLevelByName_.end())
    for (const GdtfGeometry* geometry : named->second) walkReferences(geometry->children, map);
  for (auto& [key, entry] : map) finish(entry);
  return map;
}

std::uint32_t ChannelCounter::count(const GdtfDMXMode& mode) {
  if (!mode.dmxChannels) return 0;
  const auto& map = referencesBelow(mode.geometry);
  Tally tally;
  for (const auto& channel : mode.dmxChannels->channels) channel_addresses(channel, map, tally);
  return tally.count();
}

}  // namespace kalverin::gdtf
