/*
 * Matches names against star patterns and uses that to decide whether a window may call an
 * operation. One grant must match the window and list the operation; otherwise the call is
 * refused.
 */
#include "shell/grant.h"

namespace kalverin {

bool globMatch(const std::string& pattern, const std::string& text) {
  // Greedy match with backtracking to the last star.
  size_t p = 0, t = 0, star = std::string::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      // Lets the last star take one more character: "*ab" on "aab" fails at the second "a", then
      // restarts there and matches.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

Result<void> GrantChecker::check(const std::string& window, const std::string& op) const {
  const auto dot = op.find('.');
  if (dot != std::string::npos) {
    const std::string plugin = op.substr(0, dot);
    const std::string name = op.substr(dot + 1);
    for (const auto& grant : grants_) {
      if (!globMatch(grant.windowPattern, window)) continue;
      auto it = grant.operations.find(plugin);
      if (it != grant.operations.end() && it->second.count(name)) return {};
    }
  }
  return Failure{"Operation " + op + " is not allowed for window \"" + window + "\""};
}

}  // namespace kalverin
