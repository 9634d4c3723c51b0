/*
 * Serves the front end out of the executable's resources. The manifest is read first and maps each
 * URL path to a blob name and a decoded size. A request then goes through resolve, which picks an
 * entry, and read, which fetches that entry's blob and decompresses it on each call, as nothing
 * decoded is kept. contentTypeFor stands apart and looks only at the name.
 */
#include "shell/packed_files.h"

#include <brotli/decode.h>
#include <gio/gio.h>

#include <nlohmann/json.hpp>

namespace kalverin {

namespace {

constexpr const char* kResourcePrefix = "/com/tavel/kalve/frontend/";

Result<std::string> resourceBytes(const std::string& name) {
  GError* error = nullptr;
  // The bytes come back with a reference that has to be released below, after they are copied out.
  GBytes* bytes = g_resources_lookup_data((kResourcePrefix + name).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  if (!bytes) {
    // The text is copied before g_clear_error frees it.
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    return Failure{"packed resource " + name + ": " + message};
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string out(data, size);
  g_bytes_unref(bytes);
  return out;
}

}  // namespace

Result<PackedFiles> PackedFiles::fromResources() {
  const Result<std::string> manifest = resourceBytes("manifest.json");
  if (!manifest) return manifest.failure();
  return fromManifest(*manifest);
}

PackedFiles PackedFiles::fromManifest(std::string_view manifestJson) {
  PackedFiles packed;
  const auto manifest = nlohmann::json::parse(manifestJson);
  for (const auto& [key, entry] : manifest.items()) {
    // A missing or ill-typed "blob" or "size" throws here, just as malformed JSON does in the
    // parse above.
    packed.files_[key] = PackedFile{key, entry.at("blob").get<std::string>(), entry.at("size").get<size_t>()};
  }
  return packed;
}

// The pointer leads into files_, so it is good only while this object and its entry last. It is
// null only when the manifest has no "/index.html" either.
const PackedFile* PackedFiles::resolve(std::string_view path) const {
  std::string base(path);
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // The order decides which file wins: "/docs/" is trimmed to "/docs" and tried as "/docs",
  // "/docs.html" and "/docs/index.html" before the start page. A lone "/" is not trimmed and
  // reaches "/index.html" at the end.
  for (const std::string& candidate : {base, base + ".html", base + "/index.html", std::string("/index.html")}) {
    if (auto it = files_.find(candidate); it != files_.end()) return &it->second;
  }
  return nullptr;
}

Result<std::string> PackedFiles::read(const PackedFile& file) const {
  const Result<std::string> compressed = resourceBytes("blobs/" + file.blob);
  if (!compressed) return compressed.failure();
  // The manifest's size fixes the buffer, and the decoder is told that limit through outSize. It
  // fails when the data needs more room and lowers outSize when there is less, so the comparison
  // with file.size catches a short result.
  std::string out(file.size, '\0');
  size_t outSize = out.size();
  if (BrotliDecoderDecompress(compressed->size(), reinterpret_cast<const uint8_t*>(compressed->data()), &outSize,
                              reinterpret_cast<uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      outSize != file.size) {
    return Failure{"packed file " + file.key + " is corrupt"};
  }
  return out;
}

std::string contentTypeFor(std::string_view path) {
  // Keys are lower case and include the dot, the form in which the extension is looked up below.
  static const std::unordered_map<std::string_view, std::string_view> types = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".gif", "image/gif"},
      {".tga", "image/x-tga"},
      {".pdf", "application/pdf"},
      {".glb", "model/gltf-binary"},
      {".gltf", "model/gltf+json"},
      {".obj", "model/obj"},
      {".stl", "model/stl"},
      {".dae", "model/vnd.collada+xml"},
      {".3ds", "application/x-3ds"},
  };
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot in a folder name is no extension: "/v1.2/readme" has its last dot before the last slash
  // and gets the default type.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string ext(path.substr(dot));
    // "/LOGO.PNG" is looked up as ".png"; the cast to unsigned char is needed because tolower is
    // undefined for negative values.
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (auto it = types.find(ext); it != types.end()) return std::string(it->second);
  }
  return "application/octet-stream";
}

}  // namespace kalverin
