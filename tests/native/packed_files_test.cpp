/*
 * Checks how a request path finds its packed file in a small manifest, and how a path's extension
 * picks its content type. Lookup and content type are independent: the type is worked out from the
 * path text alone, so it also serves files that are not packed.
 */
#include <gtest/gtest.h>

#include "shell/packed_files.h"

namespace kalverin {
namespace {

PackedFiles sample() {
  return PackedFiles::fromManifest(R"({
    "/index.html": {"blob": "b0.br", "size": 10},
    "/about.html": {"blob": "b1.br", "size": 5},
    "/docs/index.html": {"blob": "b2.br", "size": 5},
    "/favicon.png": {"blob": "b3.br", "size": 7},
    "/kalveic/neutral.png": {"blob": "b3.br", "size": 7},
    "/kalveic/working transp.png": {"blob": "b4.br", "size": 7}
  })");
}

// An exact key is tried, then the path with .html, as /about finds /about.html, then its
// index.html, as for /docs. Whatever is left gets the root page, even /missing.js, so a missing
// file does not show as null. Keys are case-sensitive: /Favicon.png falls through to the root
// page.
TEST(PackedFiles, ResolvesInFallbackOrder) {
  const auto packed = sample();
  const struct {
    const char* path;
    const char* key;
  } cases[] = {
      {"/favicon.png", "/favicon.png"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/", "/index.html"},
      {"/shows/3f2a", "/index.html"},
      {"/missing.js", "/index.html"},
      {"/kalveic/working transp.png", "/kalveic/working transp.png"},
      {"/Favicon.png", "/index.html"},
  };
  for (const auto& c : cases) {
    const PackedFile* file = packed.resolve(c.path);
    ASSERT_NE(file, nullptr) << c.path;
    EXPECT_EQ(file->key, c.key) << c.path;
  }
}

TEST(PackedFiles, IdenticalFilesShareOneBlob) {
  const auto packed = sample();
  EXPECT_EQ(packed.resolve("/favicon.png")->blob, packed.resolve("/kalveic/neutral.png")->blob);
}

// Unlike keys, extensions match in either case, as .CSS and .GLB show. Only the last path segment
// counts, so the dot in the folder a.b gives noext no type of its own.
TEST(PackedFiles, ContentTypes) {
  EXPECT_EQ(contentTypeFor("/_app/immutable/entry/start.abc.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(contentTypeFor("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(contentTypeFor("/x/y.CSS"), "text/css; charset=utf-8");
  EXPECT_EQ(contentTypeFor("/favicon.png"), "image/png");
  EXPECT_EQ(contentTypeFor("/a.b/noext"), "application/octet-stream");
  EXPECT_EQ(contentTypeFor("/home/ann/3d files/Truss.GLB"), "model/gltf-binary");
  EXPECT_EQ(contentTypeFor("/home/ann/3d files/stage.obj"), "model/obj");
}

}  // namespace
}  // namespace kalverin
