/*
 * Checks links and paths and hands the admitted ones to xdg-open, with two router operations and a
 * page script as the ways in. A click the script takes over becomes an opener.open_url call, which
 * openWith passes to Opener::openUrl and, once the URL is admitted, on to startDesktopOpener.
 * Paths go through openPath, where the file scope and the exports folder decide instead of the URL
 * patterns.
 */
#include "shell/opener_plugin.h"

#include <glib.h>

#include "commands/url_opener.h"
#include "shell/fs_plugin.h"
#include "shell/plugin_args.h"

namespace kalverin {

// Both tests must pass: a pattern cannot admit a URL that isOpenableUrl refuses.
bool Opener::urlAllowed(const std::string& url) const {
  if (!isOpenableUrl(url)) return false;
  // The patterns name their schemes in lower case; a URL's scheme may come in any case.
  const auto scheme = urlScheme(url);
  const std::string compared = *scheme + url.substr(scheme->size());
  for (const auto& pattern : urlPatterns_) {
    if (globMatch(pattern, compared)) return true;
  }
  // With no patterns configured, every URL ends here and is refused.
  return false;
}

Result<void> Opener::openUrl(const std::string& url) const {
  if (!urlAllowed(url)) return Failure{"Not allowed to open URL: " + url, std::nullopt};
  return startDesktopOpener(url);
}

Result<void> Opener::openPath(const std::string& path) const {
  auto real = paths_.admit(path);
  // The admitted path is what gets opened, not the text given, so the check and the opener see the
  // same target; the failure names the path as the caller wrote it.
  if (!real || !exports_.opens(*real)) return Failure{pathNotAllowed(path), std::nullopt};
  return startDesktopOpener(real->native());
}

Result<void> startDesktopOpener(const std::string& target) {
  // No shell is involved, so spaces or "&" in the target stay part of one argument; the null ends
  // the list.
  const char* argv[] = {"xdg-open", target.c_str(), nullptr};
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD the child is reaped for us; nothing waits for it.
  if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                     &error)) {
    // Copied first, because g_error_free also frees the message.
    const std::string text = error->message;
    g_error_free(error);
    return Failure{"Failed to start xdg-open: " + text, std::nullopt};
  }
  // Success means only that the process was started; a later failure of xdg-open itself is not
  // reported.
  return {};
}

namespace {

using TextArg = Result<std::string> (OpArgs::*)(const char* key) const;

// Opens what the argument `key`, read by `read`, names with `open`, or rejects naming the fault.
template <class Open>
Answer openWith(const OpCall& call, const char* op, const char* key, TextArg read, Open open) {
  const Result<std::string> target = (OpArgs(call.args, op).*read)(key);
  if (!target) return Answer::error(target.failure());
  return Answer::of(open(*target));
}

}  // namespace

// The handlers hold the Opener by reference, so it must live as long as the router can call them.
void addOpenerOperations(PluginRouter& router, const Opener& opener) {
  router.addSync("opener.open_url", [&opener](const OpCall& call) {
    return openWith(call, "opener.open_url", "url", &OpArgs::text,
                    [&opener](const std::string& url) { return opener.openUrl(url); });
  });
  router.addSync("opener.open_path", [&opener](const OpCall& call) {
    return openWith(call, "opener.open_path", "path", &OpArgs::path,
                    [&opener](const std::string& path) { return opener.openPath(path); });
  });
}

// The listener sits on window in the bubbling phase, so a handler nearer the link can call
// preventDefault first and keep the click. A Ctrl-click on an https link goes to the opener, while
// a plain click on a link without "_blank" is left to the web view.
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
