/*
 * Holds three address rules to tables of examples: which addresses are the app's own pages, where
 * the view may navigate, and which local path a kalverin-file address stands for. The rules are
 * separate, so one address can get different answers; about:blank is not an own page, yet the view
 * may go there.
 */
#include "shell/origins.h"

#include <gtest/gtest.h>

namespace kalverin {
namespace {

TEST(Origins, TellTheAppsOwnPages) {
  const struct {
    const char* uri;
    bool own;
  } cases[] = {
      {"kalverin://app", true},
      {"kalverin://app/", true},
      {"kalverin://app/shows/3f2a?x#y", true},
      {"kalverin://apple/", false},
      {"kalverin://app.example.com/", false},
      {"kalverin://app@evil/", false},
      {"https://example.com/kalverin://app/", false},
      {"kalverin-file://localhost/home/ann/a.glb", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isAppUri(c.uri), c.own) << c.uri;
}

// A blob address is judged by the origin inside it, so the app's own blobs pass and those of
// example.com or of "apple" do not. Only the listed about pages pass; about:config is refused.
TEST(Origins, KeepTheViewOnTheAppsOwnPages) {
  const struct {
    const char* uri;
    bool allowed;
  } cases[] = {
      {"kalverin://app/shows/3f2a", true},
      {"blob:kalverin://app/6c1e-44", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"file:///home/ann/show.mvr", false},  // a file dropped on the window
      {"https://example.com/", false},       // a plain link
      {"blob:https://example.com/6c1e", false},
      {"blob:kalverin://apple/x", false},
      {"kalverin-file://localhost/home/ann/a.glb", false},
      {"data:text/html,<p>x</p>", false},
      {"about:config", false},
  };
  for (const auto& c : cases) EXPECT_EQ(mayNavigateTo(c.uri), c.allowed) << c.uri;
}

TEST(Origins, DecodeLocalFileAddresses) {
  const struct {
    const char* uri;
    const char* path;  // nullptr: not a local-file address
  } cases[] = {
      {"kalverin-file://localhost/home/ann/a%20b.glb", "/home/ann/a b.glb"},
      {"kalverin-file://localhost/home/ann/%C3%A9t%C3%A9.obj", "/home/ann/\xC3\xA9t\xC3\xA9.obj"},
      {"kalverin-file://localhost/home/ann/a.glb?cache=1#top", "/home/ann/a.glb"},
      {"kalverin-file://localhost/a%2Fb", "/a/b"},
      {"kalverin-file://localhost/%2e%2e/etc", "/../etc"},
      {"kalverin-file://localhost/100%25.txt", "/100%.txt"},
      {"kalverin-file://localhost/a%00b", nullptr},
      {"kalverin-file://localhost/a%2", nullptr},
      {"kalverin-file://localhost/a%zz", nullptr},
      {"kalverin-file://otherhost/a", nullptr},
      {"kalverin-file://localhost", nullptr},
      {"file:///etc/passwd", nullptr},
  };
  for (const auto& c : cases) {
    const auto path = localFilePathFromUri(c.uri);
    if (c.path) {
      EXPECT_EQ(path.value_or("<none>"), c.path) << c.uri;
    } else {
      EXPECT_FALSE(path) << c.uri;
    }
  }
}

}  // namespace
}  // namespace kalverin
