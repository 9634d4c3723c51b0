// Every input a fuzzer once found crashing, hanging or eating memory, run again
// through the same reader: each must be answered, read or refused, without a crash,
// and within the time and memory the fuzzers allow an input (with room to spare, as the
// fuzzers' builds are slower and this machine may be loaded).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "targets.h"

namespace kalverin::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr double kSecondsAllowed = 10;
constexpr long kMiBAllowed = 256;

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What one input cost in a child of its own: the processor time and the memory it added at
// its peak; a child that crashed or threw is a failure with its status.
struct Cost {
  bool answered;
  int status;
  double seconds;
  long peakMiB;
};

long residentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

Cost measured(Run run, const std::string& input) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the high-water mark starts from here
    const long before = residentKiB();
    int code = 0;
    try {
      run(input);
    } catch (...) {
      code = 3;
    }
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // The peak above the start, in MiB, as the exit status cannot hold more than a byte.
    const long added = (usage.ru_maxrss - before) / 1024;
    ::_exit(code != 0 ? 255 : static_cast<int>(std::min<long>(added, 254)));
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  const double seconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  const bool answered = WIFEXITED(status) && WEXITSTATUS(status) != 255;
  return {answered, status, seconds, answered ? static_cast<long>(WEXITSTATUS(status)) : 0};
}

}  // namespace

void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

namespace {

class FuzzRegressions : public testing::TestWithParam<Target> {};

TEST_P(FuzzRegressions, EveryKeptInputIsAnsweredWithinTheFuzzersLimits) {
  const fs::path folder = fs::path(KALVERIN_TESTDATA_DIR) / "fuzz-regressions" / GetParam().name;
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no kept inputs";
  for (const auto& file : fs::directory_iterator(folder)) {
    SCOPED_TRACE(file.path().filename().string());
    const Cost cost = measured(GetParam().run, fileBytes(file.path()));
    EXPECT_TRUE(cost.answered) << "child status " << cost.status;
    EXPECT_LT(cost.seconds, kSecondsAllowed);
    EXPECT_LT(cost.peakMiB, kMiBAllowed);
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzRegressions, testing::ValuesIn(targets().begin(), targets().end()),
                         [](const testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kalverin::fuzz
