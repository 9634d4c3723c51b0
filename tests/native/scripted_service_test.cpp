/*
 * Sets an environment variable to one address after another and checks which address gdtfShareUrl
 * returns. The override wins here only with automation on, and only as plain http to this machine
 * with a port and nothing after it.
 */
#include "shell/scripted_service.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kalverin {
namespace {

TEST(ScriptedService, AStandInOnThisMachineIsTakenOnlyUnderTheWebDriver) {
  const struct {
    const char* scripted;
    bool automation;
    std::string used;
  } cases[] = {
      {"http://127.0.0.1:8123", true, "http://127.0.0.1:8123"},
      {"http://localhost:80", true, "http://localhost:80"},
      {"http://127.0.0.1:8123", false, KALVERIN_GDTF_SHARE_URL},
      {"http://example.com:80", true, KALVERIN_GDTF_SHARE_URL},
      {"https://127.0.0.1:8123", true, KALVERIN_GDTF_SHARE_URL},
      {"http://127.0.0.1:8123/apis", true, KALVERIN_GDTF_SHARE_URL},
      {"http://127.0.0.1.example.com:80", true, KALVERIN_GDTF_SHARE_URL},
      {"http://127.0.0.1:", true, KALVERIN_GDTF_SHARE_URL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scripted);
    ::setenv("KALVERIN_TEST_GDTF_SHARE_URL", c.scripted, 1);
    // The variable must be read on each call; a value kept from the first row would fail the
    // third.
    EXPECT_EQ(gdtfShareUrl(c.automation), c.used);
  }
  ::unsetenv("KALVERIN_TEST_GDTF_SHARE_URL");
  EXPECT_EQ(gdtfShareUrl(true), KALVERIN_GDTF_SHARE_URL);
}

}  // namespace
}  // namespace kalverin
