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

// `reference` (absolute, or relative to `base`) as an absolute URL without its fragment;
// nullopt when it is no URL.
std::optional<std::string> resolvedUrl(const std::string& reference, const std::string& base = {});

// The origin of the absolute `url`; nullopt when it is no URL or has no host.
std::optional<UrlOrigin> originOf(const std::string& url);

}  // namespace kalverin
