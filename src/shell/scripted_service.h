// End-to-end runs and benchmarks only: when the WebDriver started us, the online
// library's address may be a stand-in on this machine, named by
// KALVERIN_TEST_GDTF_SHARE_URL ("http://127.0.0.1:PORT"); any other address is not taken.
#pragma once

#include <string>

namespace kalverin {

// The build's address of the online library, or the scripted stand-in.
std::string gdtfShareUrl(bool automation);

}  // namespace kalverin
