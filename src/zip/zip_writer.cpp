/*
 * Collects entries in a libzip archive backed by a growable memory buffer and returns the finished
 * bytes. The constructor works out the shared DOS timestamp and opens the archive, keeping any
 * failure for add and finish to return. Each add gives libzip its own copy of the data, and
 * finish, called once and last, closes the archive and reads the buffer back.
 */
#include "zip/zip_writer.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace kalverin::zip {
namespace {

constexpr std::uint32_t kRegularFile644 = 0100644;

Failure sourceError(::zip_source* source) { return Failure{zip_error_strerror(zip_source_error(source))}; }

Failure tooLarge(std::string text) { return Failure{std::move(text), std::nullopt, FailureStatus::TooLarge}; }

}  // namespace

ZipWriter::ZipWriter(std::time_t modified) {
  std::tm utc{};
  gmtime_r(&modified, &utc);
  // DOS years count from 1980, so 2024 is stored as 44 and earlier years become 1980.
  const int year = utc.tm_year + 1900 < 1980 ? 0 : utc.tm_year + 1900 - 1980;
  // Seconds are kept in steps of two: 12:30:45 is stored with 22 and reads back as 12:30:44.
  dosTime_ = static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
  dosDate_ = static_cast<std::uint16_t>((year << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday);

  zip_error_t error;
  zip_error_init(&error);
  buffer_ = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer_ != nullptr) {
    // The archive takes over one reference; this second one keeps the buffer alive after zip_close
    // so that finish can read it.
    zip_source_keep(buffer_);
    archive_ = zip_open_from_source(buffer_, ZIP_TRUNCATE, &error);
  }
  if (archive_ == nullptr) notMade_ = Failure{zip_error_strerror(&error)};
  zip_error_fini(&error);
}

ZipWriter::~ZipWriter() {
  if (archive_ != nullptr) zip_discard(archive_);
  if (buffer_ != nullptr) zip_source_free(buffer_);
}

Result<void> ZipWriter::add(const std::string& name, std::string_view bytes) {
  if (notMade_) return *notMade_;
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return tooLarge("Large file option has not been set");
  // malloc(0) may return null, which would look like running out of memory.
  void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
  if (copy == nullptr) return tooLarge("out of memory");
  std::memcpy(copy, bytes.data(), bytes.size());
  ::zip_source* source = zip_source_buffer(archive_, copy, bytes.size(), 1);
  if (source == nullptr) {
    // The copy is ours until a source exists; from then on freeing the source frees it too, and a
    // successful zip_file_add passes the source to the archive.
    std::free(copy);
    return Failure{zip_strerror(archive_)};
  }
  const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return Failure{zip_strerror(archive_)};
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  // Unix modes sit in the upper 16 bits of the attributes, so 0100644 (0x81A4) becomes 0x81A40000.
  if (zip_set_file_compression(archive_, entry, ZIP_CM_DEFLATE, 6) != 0 ||
      zip_file_set_dostime(archive_, entry, dosTime_, dosDate_, 0) != 0 ||
      zip_file_set_external_attributes(archive_, entry, 0, ZIP_OPSYS_UNIX, kRegularFile644 << 16) != 0)
    return Failure{zip_strerror(archive_)};
  return {};
}

Result<std::vector<std::uint8_t>> ZipWriter::finish() {
  if (notMade_) return *notMade_;
  // A successful close frees the archive, so the pointer is cleared to keep the destructor from
  // discarding it again; after a failure the destructor still does so.
  if (zip_close(archive_) != 0) return Failure{zip_strerror(archive_)};
  archive_ = nullptr;

  zip_stat_t stat;
  if (zip_source_stat(buffer_, &stat) != 0 || zip_source_open(buffer_) != 0) return sourceError(buffer_);
  std::vector<std::uint8_t> bytes(stat.size);
  const zip_int64_t read = zip_source_read(buffer_, bytes.data(), bytes.size());
  zip_source_close(buffer_);
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) return sourceError(buffer_);
  return bytes;
}

}  // namespace kalverin::zip
