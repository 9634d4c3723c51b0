/*
 * Chooses the online library's address: the one in the environment when under automation and on
 * this machine, otherwise the one built in.
 */
#include "shell/scripted_service.h"

#include <cstdlib>
#include <string_view>

namespace kalverin {

namespace {

// "http://127.0.0.1:" or "http://localhost:" followed by a port number and nothing else.
bool isLoopbackAddress(std::string_view url) {
  for (std::string_view host : {"http://127.0.0.1:", "http://localhost:"}) {
    if (url.substr(0, host.size()) != host) continue;
    const auto port = url.substr(host.size());
    // After the colon, 8080 passes, while an empty port, 8080/ and 123456 do not.
    return !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string_view::npos;
  }
  return false;
}

}  // namespace

std::string gdtfShareUrl(bool automation) {
  const char* scripted = automation ? std::getenv("KALVERIN_TEST_GDTF_SHARE_URL") : nullptr;
  if (scripted && isLoopbackAddress(scripted)) return scripted;
  return KALVERIN_GDTF_SHARE_URL;
}

}  // namespace kalverin
