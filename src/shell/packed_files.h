// The front-end files packed into the executable: Brotli blobs in a GResource,
// looked up by URL path with the single-page fallback.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "text/result.h"

namespace kalverin {

struct PackedFile {
  std::string key;
  std::string blob;
  size_t size = 0;
};

class PackedFiles {
 public:
  // Reads the manifest from the resource bundle; fails when it is missing. A manifest that is
  // not the build's JSON throws, as its reader does.
  static Result<PackedFiles> fromResources();
  static PackedFiles fromManifest(std::string_view manifestJson);

  // path → path.html → path/index.html → /index.html.
  const PackedFile* resolve(std::string_view path) const;
  // The decoded bytes of a packed file; fails when its blob is missing or corrupt.
  Result<std::string> read(const PackedFile& file) const;

 private:
  std::unordered_map<std::string, PackedFile> files_;
};

// A content type for a file name, by its extension.
std::string contentTypeFor(std::string_view path);

}  // namespace kalverin
