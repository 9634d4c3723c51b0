// The symbol definitions of a scene description, flattened into model instances.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "mvr/matrix_text.h"
#include <string_view>
#include <vector>

namespace kalverin::mvr {

struct ResolvedInstance {
  std::string fileName;
  Matrix4 matrix;
};

struct SymbolDefinitions {
  std::map<std::string, std::vector<ResolvedInstance>> resolved;
  std::map<std::string, std::string> names;  // only non-empty names
  // The elements outside definitions that `counts` took, up to a reading error.
  std::uint32_t counted = 0;
  // Resolving stopped: the flattened lists together would hold more than the budget.
  bool overBudget = false;
};

// One list per definition holds at most this many instances: one more than an
// object may take, so an object filled from a capped list still reports its cap.
inline constexpr std::size_t kResolvedListLimit = 10001;

// Reads every Symdef of the text (stopping silently at a reading error) and
// resolves each, without recursion; a reference back into a definition being
// resolved contributes nothing. On the way it counts the start and empty tags
// outside Symdef and Symdefs whose element name `counts` takes.
SymbolDefinitions collectSymbolDefinitions(std::string_view xml, std::size_t budget,
                                           bool (*counts)(std::string_view element));

}  // namespace kalverin::mvr
