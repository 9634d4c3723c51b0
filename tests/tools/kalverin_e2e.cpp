// The program as the end-to-end tests and benchmarks run it: the same application, whose
// online fixture library is the fake service that the harness runs on this machine.
// The shipped executable has no such switch; its service address is fixed when it is built.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "commands/gdtf_session.h"
#include "lib/run.h"

int main(int argc, char** argv) {
  const char* address = std::getenv("KALVERIN_E2E_GDTF_SHARE_URL");
  if (!address || !std::string_view(address).starts_with("http://127.0.0.1:")) {
    std::fprintf(stderr, "kalverin-e2e: KALVERIN_E2E_GDTF_SHARE_URL must name the test service at http://127.0.0.1:PORT\n");
    return 2;
  }
  kalverin::run(argc, argv, std::make_shared<kalverin::GdtfSession>(address));
}
