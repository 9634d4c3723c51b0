// Builds a ZIP archive in memory: Deflate level 6, one modification time for
// every entry (UTC), regular files with mode 644, no encryption, no ZIP64.
#pragma once

#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_source;

namespace kalverin::zip {

// What went wrong, so callers can word their own messages.
enum class ZipStage { AddEntry, WriteEntry, Finish };

class ZipWriteError : public std::runtime_error {
 public:
  ZipWriteError(ZipStage stage, const std::string& what) : std::runtime_error(what), stage_(stage) {}
  ZipStage stage() const { return stage_; }

 private:
  ZipStage stage_;
};

class ZipWriter {
 public:
  // `modified` is stored as its UTC calendar time.
  explicit ZipWriter(std::time_t modified);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Adds an entry holding a copy of `bytes`; names are not compared with earlier ones.
  void add(const std::string& name, std::string_view bytes);
  // Writes the central directory and gives the archive's bytes; the writer is spent after it.
  std::vector<std::uint8_t> finish();

 private:
  ::zip* archive_ = nullptr;
  ::zip_source* buffer_ = nullptr;
  std::uint16_t dosTime_ = 0;
  std::uint16_t dosDate_ = 0;
};

}  // namespace kalverin::zip
