// The page's origin and the local-file addresses: what the shell serves and to whom.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalverin {

inline constexpr const char* kAppScheme = "kalverin";
inline constexpr const char* kAppOrigin = "kalverin://app";
inline constexpr const char* kLocalFileScheme = "kalverin-file";

// True for the packed front end's own pages ("kalverin://app" and below).
bool isAppUri(std::string_view uri);

// True for what a frame of the app may load: its own pages, its own blobs and blank frames.
bool mayNavigateTo(std::string_view uri);

// The absolute path named by "kalverin-file://localhost/<percent-encoded path>";
// nullopt for another address, a bad escape or an encoded NUL.
std::optional<std::string> localFilePathFromUri(std::string_view uri);

}  // namespace kalverin
