// The opener plug-in: hands links and folders to the desktop's default handler.
#pragma once

#include <string>
#include <vector>

#include "shell/exports_folder.h"
#include "shell/plugin_router.h"
#include "shell/scope.h"

namespace kalverin {

class Opener {
 public:
  Opener(std::vector<std::string> urlPatterns, const ScopeSet& paths, const ExportsFolder& exports)
      : urlPatterns_(std::move(urlPatterns)), paths_(paths), exports_(exports) {}

  // A link the desktop may open: one of the patterns, and one `isOpenableUrl` passes.
  bool urlAllowed(const std::string& url) const;
  // Both fail when refused or when the opener cannot be started.
  Result<void> openUrl(const std::string& url) const;
  // Only inside the file scope and the real exports folder of the data folder in use:
  // folders, and the plots written there.
  Result<void> openPath(const std::string& path) const;

 private:
  std::vector<std::string> urlPatterns_;
  const ScopeSet& paths_;
  const ExportsFolder& exports_;
};

// Starts "xdg-open", found on PATH, with `target` as its only argument; not waited for.
Result<void> startDesktopOpener(const std::string& target);

// Adds opener.open_url and opener.open_path.
void addOpenerOperations(PluginRouter& router, const Opener& opener);

// Installed into every page: links asking for a new window go to opener.open_url.
extern const char* const kOpenerStartupScript;

}  // namespace kalverin
