#include "shell/origins.h"

namespace kalverin {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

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

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (out.find('\0') != std::string::npos) return std::nullopt;
  return out;
}

std::optional<std::string> localFilePathFromUri(std::string_view uri) {
  const std::string prefix = std::string(kLocalFileScheme) + "://localhost/";
  if (uri.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view path = uri.substr(prefix.size() - 1);
  path = path.substr(0, path.find_first_of("?#"));
  return percentDecode(path);
}

}  // namespace kalverin
