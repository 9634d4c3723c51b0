#include "gdtf/channel_count.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "gdtf/description_reader.h"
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
void channel_addresses(const GdtfDMXChannel& channel, const BlockList<std::uint32_t>& offsets,
                       const ReferenceBreaks* entry, Tally& tally) {
  for (std::uint32_t i = 0; i < channel.offsets.count; ++i) {
    const std::uint32_t f = offsets[channel.offsets.first + i];
    if (entry != nullptr) {
      if (auto address = lowestBreakAddress(*entry, f)) tally.add(address->first, address->second);
    } else if (f > 0) {
      tally.add(channel.dmxBreak, f);
    }
  }
}

}  // namespace

// Only the top-level items that some mode names are looked up: a tree of many top-level
// items costs one pass over them.
ChannelCounter::ChannelCounter(const Description& description) : description_(description) {
  if (!description.fixtureType || !description.fixtureType->dmxModes) return;
  const Range modes = *description.fixtureType->dmxModes;
  for (std::uint32_t i = 0; i < modes.count; ++i)
    topLevelByName_.try_emplace(std::string(text(description.modes[modes.first + i].geometry)));
  for (auto at = description.fixtureType->firstGeometry; at != kNoNode; at = description.nodes[at].next) {
    const GeometryNode& node = description.nodes[at];
    if (node.kind != GeometryKind::Geometry && node.kind != GeometryKind::Axis) continue;
    if (const auto named = topLevelByName_.find(text(node.text[0])); named != topLevelByName_.end())
      named->second.push_back(at);
  }
}

// Valid until the next text is asked for.
std::string_view ChannelCounter::text(Raw value) { return decodedText(description_, value, scratch_); }

void ChannelCounter::walkReferences(std::uint32_t firstChild, ReferenceMap& map) {
  for (auto at = firstChild; at != kNoNode; at = description_.nodes[at].next) {
    const GeometryNode& node = description_.nodes[at];
    if (node.kind == GeometryKind::Geometry || node.kind == GeometryKind::Axis) {
      walkReferences(node.firstChild(), map);
    } else if (node.kind == GeometryKind::GeometryReference) {
      const std::string_view name = text(node.text[1]);
      auto found = map.find(name);
      auto& entry = found != map.end() ? found->second : map[std::string(name)];
      const Range breaks = node.breaks();
      for (std::uint32_t i = 0; i < breaks.count; ++i) {
        const GdtfBreak& b = description_.breaks[breaks.first + i];
        entry.add(b.dmxBreak, b.offset);
      }
    }
  }
}

// The references below every top-level Geometry or Axis named as the mode's geometry.
const ReferenceMap& ChannelCounter::referencesBelow(std::string_view modeGeometry) {
  if (const auto cached = referenceMaps_.find(modeGeometry); cached != referenceMaps_.end()) return cached->second;
  ReferenceMap& map = referenceMaps_[std::string(modeGeometry)];
  if (const auto named = topLevelByName_.find(modeGeometry); named != topLevelByName_.end())
    for (const std::uint32_t geometry : named->second) walkReferences(description_.nodes[geometry].firstChild(), map);
  for (auto& [key, entry] : map) finish(entry);
  return map;
}

std::uint32_t ChannelCounter::count(const GdtfDMXMode& mode) {
  if (!mode.dmxChannels) return 0;
  const auto& map = referencesBelow(text(mode.geometry));
  Tally tally;
  for (std::uint32_t i = 0; i < mode.dmxChannels->count; ++i) {
    const GdtfDMXChannel& channel = description_.channels[mode.dmxChannels->first + i];
    const auto entry = map.empty() ? map.end() : map.find(text(channel.geometry));
    channel_addresses(channel, description_.offsets, entry == map.end() ? nullptr : &entry->second, tally);
  }
  return tally.count();
}

}  // namespace kalverin::gdtf
