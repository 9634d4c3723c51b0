// The libFuzzer entry point of one target, chosen at build time by KALVERIN_FUZZ_RUN.
#include <cstddef>
#include <cstdint>

#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KALVERIN_FUZZ_RUN(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
