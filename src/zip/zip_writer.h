// Builds a ZIP archive in memory: Deflate level 6, one modification time for
// every entry (UTC), regular files with mode 644, no encryption, no ZIP64.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/result.h"

struct zip;
struct zip_source;

namespace kalverin::zip {

class ZipWriter {
 public:
  // `modified` is stored as its UTC calendar time. A writer that cannot be made fails its
  // first `add` (and `finish`) as an entry that cannot be made.
  explicit ZipWriter(std::time_t modified);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Adds an entry holding a copy of `bytes`; names are not compared with earlier ones. Fails
  // TooLarge when the bytes cannot be taken (over 4 GiB, out of memory), else Failed when the
  // entry cannot be made; the detail is the archive library's text.
  Result<void> add(const std::string& name, std::string_view bytes);
  // Writes the central directory and gives the archive's bytes; the writer is spent after it.
  Result<std::vector<std::uint8_t>> finish();

 private:
  ::zip* archive_ = nullptr;
  ::zip_source* buffer_ = nullptr;
  std::optional<Failure> notMade_;
  std::uint16_t dosTime_ = 0;
  std::uint16_t dosDate_ = 0;
};

}  // namespace kalverin::zip
