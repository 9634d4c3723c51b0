// Every input a fuzzer once found crashing, hanging or eating memory, run again
// through the same reader: each must be answered, read or refused, without a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "targets.h"

namespace kalverin::fuzz {
namespace {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

namespace {

class FuzzRegressions : public testing::TestWithParam<Target> {};

TEST_P(FuzzRegressions, EveryKeptInputIsAnswered) {
  const fs::path folder = fs::path(KALVERIN_TESTDATA_DIR) / "fuzz-regressions" / GetParam().name;
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no kept inputs";
  for (const auto& file : fs::directory_iterator(folder)) {
    SCOPED_TRACE(file.path().filename().string());
    EXPECT_NO_THROW(GetParam().run(fileBytes(file.path())));
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzRegressions, testing::ValuesIn(targets().begin(), targets().end()),
                         [](const testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kalverin::fuzz
