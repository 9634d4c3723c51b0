// The origin of a URL (scheme, host and port, the default port filled in), for keeping
// requests on the service's own.
#pragma once

#include <optional>
#include <string>

namespace kalverin {

struct UrlOrigin {
  std::string scheme;
  std::string host;
  std::string port;

  bool operator==(const UrlOrigin&) const = default;
};

// The origin of `url`, which may be relative to `base`; nullopt when it is no URL.
std::optional<UrlOrigin> originOf(const std::string& url, const std::string& base = {});

}  // namespace kalverin
