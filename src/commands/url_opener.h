// Hands http, https, mailto and tel links to the desktop's opener program.
#pragma once

#include <string>

namespace kalverin {

// True for a URL whose scheme is http, https, mailto or tel (any letter case), without
// control characters or white space; http and https also need a host, and a mailto query
// may only hold subject, cc and body.
bool isOpenableUrl(const std::string& url);

// Starts "xdg-open" from PATH with `url` as its only argument, without a shell, and
// does not wait for it. Empty on success, else the reason it could not be started.
std::string startOpener(const std::string& url);

}  // namespace kalverin
