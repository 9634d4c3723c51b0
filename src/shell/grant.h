// The permissions of the page: which plug-in operations a window may call,
// the file scopes and the addresses the opener may open.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "text/result.h"

namespace kalverin {

struct WindowGrant {
  std::string windowPattern;                                 // a window label; "*" matches any run of characters
  std::map<std::string, std::set<std::string>> operations;  // plug-in → operation names
};

struct AccessList {
  std::vector<WindowGrant> grants;
  std::vector<std::string> fileScope;       // patterns of ScopeSet
  std::vector<std::string> localFileScope;  // patterns of ScopeSet
  std::vector<std::string> openUrls;        // patterns of globMatch
};

// "*" matches any run of characters (also none); everything else matches itself.
bool globMatch(const std::string& pattern, const std::string& text);

class GrantChecker {
 public:
  explicit GrantChecker(std::vector<WindowGrant> grants) : grants_(std::move(grants)) {}

  // Done when `window` may call `op` ("plugin.operation"), else fails with the refusal text.
  Result<void> check(const std::string& window, const std::string& op) const;

 private:
  std::vector<WindowGrant> grants_;
};

}  // namespace kalverin
