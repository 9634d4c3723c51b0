/*
 * Checks path joining directly as a function, then through the router as the page calls it, where
 * the arguments are also validated.
 */
#include "shell/path_plugin.h"

#include <gtest/gtest.h>

#include "lib/context.h"
#include "recording_reply.h"

namespace kalverin {
namespace {

// A leading slash in a later part does not restart the path, and empty parts add nothing. ".."
// removes the part before it, so ann gives way to bob; an empty list gives ".".
TEST(PathPlugin, JoinsAndNormalises) {
  const struct {
    std::vector<std::string> parts;
    const char* joined;
  } cases[] = {
      {{"/home/ann", "KALVERIN_data", "shows/json"}, "/home/ann/KALVERIN_data/shows/json"},
      {{"/home/ann/", "/KALVERIN_data/", "a.json"}, "/home/ann/KALVERIN_data/a.json"},
      {{"/home/ann", "..", "bob", ".", "x"}, "/home/bob/x"},
      {{"/home/ann", "", "3d files"}, "/home/ann/3d files"},
      {{"a", "b"}, "a/b"},
      {{"/"}, "/"},
      {{}, "."},
  };
  for (const auto& c : cases) EXPECT_EQ(joinPaths(c.parts), c.joined) << c.joined;
}

TEST(PathPlugin, RefusesPartsHoldingANul) {
  PluginRouter router{GrantChecker(applicationAccess().grants)};
  addPathOperations(router);
  auto reply = std::make_shared<RecordingReply>();
  // The explicit length 3 keeps the NUL and the "b" after it; without it the string would end at
  // "a". The error is read without waiting, so the refusal must arrive before call returns.
  router.call("main", "path.join", CallArgs(Json{{"paths", {"/home/ann", std::string("a\0b", 3)}}}), reply);
  EXPECT_EQ(reply->error.value_or("<answered>"),
            "invalid args `paths` for operation `path.join`: expected a list of paths without NUL characters");
}

}  // namespace
}  // namespace kalverin
