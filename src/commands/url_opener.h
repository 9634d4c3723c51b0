// Hands http, https, mailto and tel links to the desktop's opener program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/result.h"

namespace kalverin {

// The URL's scheme in lower case, as schemes compare without letter case; nullopt when
// `url` does not start with one.
std::optional<std::string> urlScheme(std::string_view url);

// True for a URL whose scheme is http, https, mailto or tel (any letter case), without
// control characters or white space; http and https also need a host, and a mail link's
// fields may only be subject, cc and body.
bool isOpenableUrl(const std::string& url);

// Starts "xdg-open" from PATH with `url` as its only argument, without a shell, and
// does not wait for it. Fails with the reason it could not be started.
Result<void> startOpener(const std::string& url);

}  // namespace kalverin
