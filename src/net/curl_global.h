// libcurl's process-wide set-up, done once before the first handle.
#pragma once

namespace kalverin {

// True when libcurl is ready for use.
bool ensureCurlGlobal();

}  // namespace kalverin
