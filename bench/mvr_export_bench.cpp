// Time and peak memory of exporting a show of 5,000 fixtures with 20 embedded files.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "mvr/mvr_export.h"

namespace {

// The fixtures are spread over 10 layers by whole division, 500 to each, so the count must stay a
// multiple of 10 for the printed number to be true.
constexpr int kFixtures = 5000;
constexpr int kFiles = 20;
constexpr std::size_t kFileBytes = 1 << 20;

// Builds the show as the JSON text exportMvr takes. The ordered JSON type writes keys in the order
// given here.
std::string showJson() {
  using Json = nlohmann::ordered_json;
  Json layers = Json::array();
  for (int l = 0; l < 10; ++l) {
    Json children = Json::array();
    for (int f = 0; f < kFixtures / 10; ++f) {
      // Numbers run on across layers: fixture 7 of layer 3 is 3 * 500 + 7 = 1507, which keeps ids
      // and names unique in the show.
      const int n = l * (kFixtures / 10) + f;
      // The uuid's last group has twelve digits for every n, since n is added to 100000000000. The
      // type number wraps at kFiles, so 250 fixtures share each embedded file. Addresses lie 16
      // apart, 32 fixtures to a universe: fixture 31 starts at 497 of universe 1, and fixture 33
      // at 17 of universe 2.
      children.push_back({{"type", "MVRFixture"},
                          {"uuid", "00000000-0000-0000-0000-" + std::to_string(100000000000 + n)},
                          {"name", "Spot " + std::to_string(n)},
                          {"matrix", "{1,0,0}{0,1,0}{0,0,1}{" + std::to_string(n) + ",2000.5,6000}"},
                          {"gdtfSpec", "Maker@Type" + std::to_string(n % kFiles) + ".gdtf"},
                          {"gdtfMode", "Standard"},
                          {"fixtureID", std::to_string(n)},
                          {"fixtureIDNumeric", n},
                          {"unitNumber", n},
                          {"addresses", {{{"universe", n / 32 + 1}, {"address", (n % 32) * 16 + 1}}}},
                          {"color", {{"x", 0.3127}, {"y", 0.329}, {"Y", 100}}}});
    }
    layers.push_back({{"type", "MVRLayer"},
                      {"uuid", "layer-" + std::to_string(l)},
                      {"name", "Layer " + std::to_string(l)},
                      {"matrix", "{1,0,0}{0,1,0}{0,0,1}{0,0,0}"},
                      {"children", children}});
  }
  return Json({{"name", "Benchmark"}, {"objects", layers}}).dump();
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kalverin-export-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The fixed seed gives the same file bytes in every run, so times can be compared between runs.
  std::mt19937 random(7);
  std::vector<kalverin::mvr::EmbedEntry> files;
  for (int i = 0; i < kFiles; ++i) {
    std::string bytes(kFileBytes, '\0');
    for (auto& b : bytes) b = static_cast<char>(random() % 64);  // compressible, like model data
    const fs::path path = dir / ("type" + std::to_string(i) + ".gdtf");
    std::ofstream(path, std::ios::binary) << bytes;
    // The name must match the gdtfSpec written by showJson, and the path says where the bytes lie
    // on disk.
    files.push_back({"Maker@Type" + std::to_string(i) + ".gdtf", path.string()});
  }
  // Made before the clock starts, so building the JSON is not counted as export time.
  const std::string show = showJson();

  const auto start = std::chrono::steady_clock::now();
  const auto result = kalverin::mvr::exportMvr(show, (dir / "show.mvr").string(), files);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  rusage usage{};
  // Linux gives ru_maxrss in KiB and as the highest value since the process started, so the figure
  // also covers building the show text and the files.
  getrusage(RUSAGE_SELF, &usage);
  std::printf("export_mvr: %d fixtures, %d embedded files of %zu KiB, showJson %zu KiB\n", kFixtures, kFiles,
              kFileBytes / 1024, show.size() / 1024);
  std::printf("  success %s, archive %ju KiB\n", result.success ? "yes" : result.error.value_or("?").c_str(),
              static_cast<std::uintmax_t>(fs::file_size(dir / "show.mvr") / 1024));
  std::printf("  time %.3f s, peak memory %ld MiB\n", seconds, usage.ru_maxrss / 1024);
  fs::remove_all(dir);
  return result.success ? 0 : 1;
}
