/*
 * Compares addresses by prefix to tell the app's own pages, what a frame may load, and the local
 * path a file address names.
 */
#include "shell/origins.h"

#include "text/percent_decode.h"

namespace kalverin {

bool isAppUri(std::string_view uri) {
  const std::string_view origin = kAppOrigin;
  if (uri.substr(0, origin.size()) != origin) return false;
  if (uri.size() == origin.size()) return true;
  const char next = uri[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

bool mayNavigateTo(std::string_view uri) {
  constexpr std::string_view blob = "blob:";
  if (uri.substr(0, blob.size()) == blob) {
    const std::string_view inner = uri.substr(blob.size());
    return isAppUri(inner) && inner.size() > std::string_view(kAppOrigin).size();
  }
  return isAppUri(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

std::optional<std::string> localFilePathFromUri(std::string_view uri) {
  const std::string prefix = std::string(kLocalFileScheme) + "://localhost/";
  if (uri.substr(0, prefix.size()) != prefix) return std::nullopt;
  // Stepping back one character keeps the leading slash: ".../localhost/a%20b?x" gives "/a b".
  // Query and fragment are cut before decoding, so an encoded "?" stays in the name.
  std::string_view path = uri.substr(prefix.size() - 1);
  path = path.substr(0, path.find_first_of("?#"));
  return text::percentDecode(path);
}

}  // namespace kalverin
