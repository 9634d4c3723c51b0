// The libFuzzer entry point of one target, chosen at build time by KALVERIN_FUZZ_RUN. Each
// input's processor time is held to what the target allows an input of its size: a slower one
// is kept as a slow finding, named "slow-…" in the folder KALVERIN_FUZZ_FINDINGS, and the
// fuzzing goes on. The fuzzer's own -timeout, by the clock, which a loaded machine stretches,
// is left to catch inputs that never end. KALVERIN_FUZZ_SHARE (a number, 1 when not set) holds
// inputs to that share of their time: the seeds are checked against a tenth.
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "targets.h"

namespace {

double processorSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double share() {
  static const double value = [] {
    const char* text = std::getenv("KALVERIN_FUZZ_SHARE");
    return text ? std::strtod(text, nullptr) : 1.0;
  }();
  return value;
}

void keepSlow(std::string_view input, double seconds, double allowed) {
  const char* folder = std::getenv("KALVERIN_FUZZ_FINDINGS");
  char name[32];
  std::snprintf(name, sizeof name, "slow-%016zx", std::hash<std::string_view>{}(input));
  const std::string path = folder ? std::string(folder) + "/" + name : std::string();
  if (folder) std::ofstream(path, std::ios::binary).write(input.data(), static_cast<std::streamsize>(input.size()));
  std::fprintf(stderr, "==kalverin== slow input: %.3f s of processor time for %zu bytes, %.3f s allowed%s%s\n", seconds,
               input.size(), allowed, folder ? ": " : "", path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const kalverin::fuzz::Target& target = kalverin::fuzz::targetOf(KALVERIN_FUZZ_RUN);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const double start = processorSeconds();
  KALVERIN_FUZZ_RUN(input);
  const double seconds = processorSeconds() - start;
  const double allowed = share() * kalverin::fuzz::secondsAllowed(target, size);
  if (seconds > allowed) keepSlow(input, seconds, allowed);
  return 0;
}
