/*
 * Parses URLs with libcurl's URL API, so resolving a reference and reading an origin follow the
 * same rules. Both public functions start from a handle that is null when curl refuses the input,
 * then copy components out of it as strings. A failure at any step comes back as nullopt.
 */
#include "net/url_origin.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace kalverin {

namespace {

using UrlHandle = std::unique_ptr<CURLU, void (*)(CURLU*)>;

UrlHandle parsed(const std::string& url, const std::string& base) {
  UrlHandle handle(curl_url(), curl_url_cleanup);
  if (!handle) return handle;
  if (!base.empty() && curl_url_set(handle.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) handle.reset();
  // Set over a base, a relative reference is resolved against it.
  if (handle && curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) handle.reset();
  return handle;
}

// curl allocates the text, so it is copied and then released with curl_free; on failure there is
// nothing to release.
std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, flags) != CURLUE_OK) return std::nullopt;
  std::string value(text);
  curl_free(text);
  return value;
}

std::optional<std::string> lowerPart(CURLU* url, CURLUPart which) {
  auto value = part(url, which, CURLU_DEFAULT_PORT);
  if (value) std::transform(value->begin(), value->end(), value->begin(), [](unsigned char c) { return std::tolower(c); });
  return value;
}

}  // namespace

std::optional<std::string> resolvedUrl(const std::string& reference, const std::string& base) {
  auto handle = parsed(reference, base);
  if (!handle || curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK) return std::nullopt;
  return part(handle.get(), CURLUPART_URL);
}

std::optional<UrlOrigin> originOf(const std::string& url) {
  auto handle = parsed(url, {});
  if (!handle) return std::nullopt;
  auto scheme = lowerPart(handle.get(), CURLUPART_SCHEME);
  auto host = lowerPart(handle.get(), CURLUPART_HOST);
  auto port = lowerPart(handle.get(), CURLUPART_PORT);
  if (!scheme || !host || !port || host->empty()) return std::nullopt;
  return UrlOrigin{*scheme, *host, *port};
}

}  // namespace kalverin
