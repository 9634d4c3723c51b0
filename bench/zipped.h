// The archives the benchmarks read: their members in order, built by the program's own writer.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "zip/zip_writer.h"

namespace kalverin::bench {

using Members = std::vector<std::pair<std::string, std::string>>;

// The archive's bytes; a benchmark without its archive stops, saying why.
inline std::string zipped(const Members& members) {
  zip::ZipWriter writer(0);
  for (const auto& [name, bytes] : members) {
    if (auto added = writer.add(name, bytes); !added) {
      std::fprintf(stderr, "cannot add %s to the archive: %s\n", name.c_str(), added.failure().detail.c_str());
      std::exit(1);
    }
  }
  const auto archive = writer.finish();
  if (!archive) {
    std::fprintf(stderr, "cannot finish the archive: %s\n", archive.failure().detail.c_str());
    std::exit(1);
  }
  return {archive->begin(), archive->end()};
}

}  // namespace kalverin::bench
