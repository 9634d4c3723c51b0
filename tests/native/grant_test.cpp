/*
 * Checks the access rules that applicationAccess returns, not a sample set, so changing a grant or
 * an address pattern can fail these tests. Operations are decided by GrantChecker from a window
 * name and an operation name, and addresses by trying each openUrls pattern with globMatch. The
 * last test covers globMatch on its own, which helps tell a matching error from a changed pattern.
 */
#include "shell/grant.h"

#include <gtest/gtest.h>

#include "lib/context.h"

namespace kalverin {
namespace {

// Both names must match whole. "mai" and "main2" get nothing from the grants of "main", and
// "fs.read_text_file.x" gets nothing from the granted "fs.read_text_file".
TEST(Grant, TheMainWindowCallsExactlyItsGrantedOperations) {
  const GrantChecker grants(applicationAccess().grants);
  const struct {
    const char* window;
    const char* op;
    bool allowed;
  } cases[] = {
      {"main", "fs.read_text_file", true},
      {"main", "fs.write_file", true},
      {"main", "fs.rename", true},
      {"main", "path.join", true},
      {"main", "dialog.open", true},
      {"main", "dialog.confirm", true},
      {"main", "opener.open_url", true},
      {"main", "opener.open_path", true},
      {"main", "secret.get", true},
      {"main", "window.title", true},
      {"main", "window.internal_toggle_maximize", true},
      // lets through a close request the page held; it cannot close the window otherwise
      {"main", "window.leave_as_requested", true},
      // operations that change the window or reach further are not granted
      {"main", "window.set_title", false},
      {"main", "window.close", false},
      {"main", "webview.set_webview_size", false},
      {"main", "shell.execute", false},
      {"main", "fs.read_text_file.x", false},
      {"main", "fs.", false},
      {"main", "fs", false},
      {"main", ".read_file", false},
      {"main", "", false},
      // no other window holds a grant
      {"second", "fs.read_text_file", false},
      {"mai", "dialog.open", false},
      {"main2", "dialog.open", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grants.check(c.window, c.op).ok(), c.allowed) << c.window << " " << c.op;
  }
  const auto refused = grants.check("main", "window.set_title");
  // Must stop the test here on an unexpected grant, because the next line reads the failure, which
  // exists only in a refusal.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.failure().detail, "Operation window.set_title is not allowed for window \"main\"");
}

// One matching pattern is enough to allow an address. The pattern has to fit from the first
// character, so a leading space or dash refuses an otherwise good address, and "https:x" fails for
// want of the two slashes.
TEST(Grant, TheOpenerTakesMailTelephoneAndWebAddressesOnly) {
  const auto patterns = applicationAccess().openUrls;
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://example.com/a?b=c", true},
      {"http://example.com", true},
      {"mailto:ann@example.com", true},
      {"tel:+4930123", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"kalverin://app/", false},
      {"data:text/html,x", false},
      {"-https://x", false},
      {" https://x", false},
      {"https:x", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // Starts as false for each address, so an empty pattern list would allow nothing and the
    // allowed rows would fail.
    bool matched = false;
    for (const auto& pattern : patterns) matched = matched || globMatch(pattern, c.url);
    EXPECT_EQ(matched, c.allowed) << c.url;
  }
}

// A star may stand for no characters, as "*" against "" shows, and the text must be used up:
// "*.glb" fails on "x.glb.txt". In "a*b*c" against "aXbYbZc" the stars can share the middle in
// more than one way, and one that fits is enough.
TEST(Grant, GlobStarsMatchAnyRun) {
  const struct {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"main", "main", true},     {"main", "mainx", false}, {"*", "", true},
      {"a*c", "abbbc", true},     {"a*c", "abbbd", false},  {"a*b*c", "aXbYbZc", true},
      {"*.glb", "x.glb.txt", false}, {"**", "x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(globMatch(c.pattern, c.text), c.matches) << c.pattern << " " << c.text;
}

}  // namespace
}  // namespace kalverin
