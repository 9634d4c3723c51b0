#include "shell/opener_plugin.h"

#include <glib.h>

#include "commands/url_opener.h"
#include "shell/fs_plugin.h"
#include "shell/plugin_args.h"

namespace kalverin {

bool Opener::urlAllowed(const std::string& url) const {
  if (!isOpenableUrl(url)) return false;
  // The patterns name their schemes in lower case; a URL's scheme may come in any case.
  const auto scheme = urlScheme(url);
  const std::string compared = *scheme + url.substr(scheme->size());
  for (const auto& pattern : urlPatterns_) {
    if (globMatch(pattern, compared)) return true;
  }
  return false;
}

void Opener::openUrl(const std::string& url) const {
  if (!urlAllowed(url)) throw OpError("Not allowed to open URL: " + url);
  startDesktopOpener(url);
}

void Opener::openPath(const std::string& path) const {
  auto real = paths_.admit(path);
  if (!real || !exports_.opens(*real)) throw OpError(pathNotAllowed(path));
  startDesktopOpener(real->native());
}

void startDesktopOpener(const std::string& target) {
  const char* argv[] = {"xdg-open", target.c_str(), nullptr};
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD the child is reaped for us; nothing waits for it.
  if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                     &error)) {
    const std::string text = error->message;
    g_error_free(error);
    throw OpError("Failed to start xdg-open: " + text);
  }
}

void addOpenerOperations(PluginRouter& router, const Opener& opener) {
  router.addSync("opener.open_url", [&opener](const Json& json) -> Json {
    opener.openUrl(OpArgs(json, "opener.open_url").text("url"));
    return nullptr;
  });
  router.addSync("opener.open_path", [&opener](const Json& json) -> Json {
    opener.openPath(OpArgs(json, "opener.open_path").path("path"));
    return nullptr;
  });
}

const char* const kOpenerStartupScript = R"js((() => {
  const opened = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest('a') : null;
    if (!link || !link.href) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let protocol;
    try {
      protocol = new URL(link.href).protocol;
    } catch {
      return;
    }
    if (!opened.has(protocol)) return;
    event.preventDefault();
    window.__kalverinBridge
      .call('plugin', 'opener.open_url', JSON.stringify({ url: link.href }), null)
      .catch((error) => console.error('[opener] failed to open link:', error));
  });
})();)js";

}  // namespace kalverin
