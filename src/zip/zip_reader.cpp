/*
 * Opens ZIP archives through libzip, from a path or from memory, and decodes their members under
 * two caps: a limit given per read and a byte budget shared by the whole archive. ZipReader owns
 * the archive handle and the budget; openMember gives a ZipMember its file handle, the declared
 * size and checksum, and a pointer to that budget. A read first passes readable, then one of two
 * decoders pushes pieces through DeclaredSink to the caller's sink, and the bytes taken are
 * charged to the budget. A member must therefore not outlive its reader.
 */
#include "zip/zip_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kalverin::zip {
namespace {

constexpr zip_uint16_t kZstdMethod = 93;
constexpr std::size_t kChunk = 64 * 1024;

std::string codeText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // The text is copied before zip_error_fini, which may free the string it came from.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::string tooLargeText(std::uint64_t limit) {
  return "member is larger than the limit of " + std::to_string(limit) + " bytes";
}

std::string overBudgetText() {
  return "the archive's members decode to more than " + std::to_string(kMaxExpansion) + " times its size";
}

Failure cannotOpen(int error) { return Failure{std::strerror(error), std::nullopt, FailureStatus::CannotOpen}; }
Failure malformed(std::string text) { return Failure{std::move(text), std::nullopt, FailureStatus::Malformed}; }

}  // namespace

// Hands pieces on while their total stays within the member's declared size: data beyond
// it is damage, like a checksum that does not match.
class ZipMember::DeclaredSink {
 public:
  DeclaredSink(const ByteSink& sink, std::uint64_t declared) : sink_(sink), declared_(declared) {}
  Result<void> take(const std::uint8_t* data, std::size_t n) {
    // taken_ never passes declared_, so the subtraction cannot wrap. With 100000 bytes declared
    // and 65536 taken, 34464 are left, and a piece of 34465 is refused before the sink sees it.
    if (n > declared_ - taken_) return Failure{codeText(ZIP_ER_CRC)};
    taken_ += n;
    return sink_(std::string_view(reinterpret_cast<const char*>(data), n));
  }
  std::uint64_t taken() const { return taken_; }

 private:
  const ByteSink& sink_;
  std::uint64_t declared_;
  std::uint64_t taken_ = 0;
};

bool isDirectoryName(std::string_view name) { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

ZipMember::ZipMember(zip_file_t* file, Declared declared, bool zstd, std::uint64_t* budget)
    : file_(file), declared_(declared), zstd_(zstd), budget_(budget) {}
ZipMember::ZipMember(ZipMember&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), declared_(other.declared_), zstd_(other.zstd_),
      budget_(other.budget_) {}
// Swapping leaves the file this member held in `other`, whose destructor closes it.
ZipMember& ZipMember::operator=(ZipMember&& other) noexcept {
  std::swap(file_, other.file_);
  std::swap(declared_, other.declared_);
  std::swap(zstd_, other.zstd_);
  std::swap(budget_, other.budget_);
  return *this;
}
ZipMember::~ZipMember() {
  if (file_) zip_fclose(file_);
}

Result<void> ZipMember::readable(std::uint64_t limit) const {
  if (declared_.size > limit) return Failure{tooLargeText(limit)};
  if (declared_.size > *budget_) return Failure{overBudgetText()};
  return {};
}

Result<Bytes> ZipMember::readAll(std::uint64_t limit) {
  if (auto checked = readable(limit); !checked) return checked.failure();
  Bytes out;
  // The declared size becomes an allocation here, so readable has to run first: it holds the size
  // to the limit and the budget.
  out.reserve(declared_.size);
  auto read = readTo(
      [&out](std::string_view piece) -> Result<void> {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(piece.data());
        out.insert(out.end(), bytes, bytes + piece.size());
        return {};
      },
      limit);
  if (!read) return read.failure();
  return out;
}

Result<void> ZipMember::readTo(const ByteSink& sink, std::uint64_t limit) {
  if (auto checked = readable(limit); !checked) return checked;
  DeclaredSink out(sink, declared_.size);
  // The charge below is made whether the read succeeds or fails, so damaged members use up budget
  // too. readable has ensured that the declared size fits the budget and DeclaredSink stops at
  // that size, so the budget cannot wrap below zero as long as nothing else draws on it during the
  // read.
  auto read = zstd_ ? readZstd(out) : readDecodedByLibzip(out);
  *budget_ -= out.taken();
  return read;
}

// Members libzip decodes itself; it checks the checksum at the end.
Result<void> ZipMember::readDecodedByLibzip(DeclaredSink& out) {
  std::array<std::uint8_t, kChunk> chunk;
  while (true) {
    // Reads go on until one returns 0 instead of stopping at the declared size, because libzip
    // checks the checksum only when it reaches the end.
    zip_int64_t n = zip_fread(file_, chunk.data(), chunk.size());
    if (n < 0) return Failure{zip_file_strerror(file_)};
    if (n == 0) return {};
    if (auto taken = out.take(chunk.data(), static_cast<std::size_t>(n)); !taken) return taken;
  }
}

Result<void> ZipMember::readZstd(DeclaredSink& out) {
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
  if (!context) return Failure{"zstd: out of memory"};
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto take = [&](const std::uint8_t* data, std::size_t n) {
    crc = crc32(crc, data, static_cast<uInt>(n));
    return out.take(data, n);
  };
  std::array<std::uint8_t, kChunk> raw;
  std::array<std::uint8_t, kChunk> decoded;
  // Starting at 1 sends a member with no compressed bytes into the drain loop, where it fails as
  // truncated.
  std::size_t pending = 1;  // ZSTD's hint: 0 once a frame is complete
  while (true) {
    zip_int64_t n = zip_fread(file_, raw.data(), raw.size());
    if (n < 0) return Failure{zip_file_strerror(file_)};
    if (n == 0) break;
    ZSTD_inBuffer in{raw.data(), static_cast<std::size_t>(n), 0};
    // One raw chunk can decode to many output buffers, so the decoder is called until the chunk is
    // used up. A call may produce nothing yet, and the sink then gets an empty piece.
    while (in.pos < in.size) {
      ZSTD_outBuffer outBuffer{decoded.data(), decoded.size(), 0};
      pending = ZSTD_decompressStream(context.get(), &outBuffer, &in);
      if (ZSTD_isError(pending)) return Failure{std::string("zstd: ") + ZSTD_getErrorName(pending)};
      if (auto taken = take(decoded.data(), outBuffer.pos); !taken) return taken;
    }
  }
  // Drain what the decoder still holds once the input has ended.
  while (pending != 0) {
    ZSTD_inBuffer in{nullptr, 0, 0};
    ZSTD_outBuffer outBuffer{decoded.data(), decoded.size(), 0};
    pending = ZSTD_decompressStream(context.get(), &outBuffer, &in);
    if (ZSTD_isError(pending)) return Failure{std::string("zstd: ") + ZSTD_getErrorName(pending)};
    // With no input left and no output made, the decoder cannot advance; without this check an
    // incomplete frame would loop forever.
    if (outBuffer.pos == 0 && pending != 0) return Failure{"zstd: truncated data"};
    if (auto taken = take(decoded.data(), outBuffer.pos); !taken) return taken;
  }
  // libzip hands over raw bytes for zstd members, so the checksum of the decoded data is compared
  // here. DeclaredSink catches too many bytes; the size comparison catches too few.
  if (crc != declared_.crc || out.taken() != declared_.size) return Failure{codeText(ZIP_ER_CRC)};
  return {};
}

Result<ZipReader> ZipReader::open(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return cannotOpen(errno);
  struct stat file;
  if (::fstat(fd, &file) != 0) {
    // errno is saved first because close may overwrite it.
    const int error = errno;
    ::close(fd);
    return cannotOpen(error);
  }
  int code = 0;
  // On success the archive owns the descriptor and closes it; on failure it is still ours to
  // close.
  zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &code);
  if (!archive) {
    ::close(fd);
    return malformed(codeText(code));
  }
  // The budget grows with the archive: a 1 MiB file may decode to 100 MiB plus the 16 MiB
  // allowance, 116 MiB in all.
  return ZipReader(archive, kMaxExpansion * static_cast<std::uint64_t>(file.st_size) + kExpansionAllowance);
}

Result<ZipReader> ZipReader::openBytes(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer, which it reads in place.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    // A successful open takes over the source; after a failed one it must be freed here.
    if (source) zip_source_free(source);
    Failure failure = malformed(zip_error_strerror(&error));
    zip_error_fini(&error);
    return failure;
  }
  zip_error_fini(&error);
  return ZipReader(archive, kMaxExpansion * static_cast<std::uint64_t>(bytes.size()) + kExpansionAllowance);
}

ZipReader::ZipReader(ZipReader&& other) noexcept
    : archive_(std::exchange(other.archive_, nullptr)), budget_(std::move(other.budget_)) {}
ZipReader& ZipReader::operator=(ZipReader&& other) noexcept {
  std::swap(archive_, other.archive_);
  std::swap(budget_, other.budget_);
  return *this;
}
ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

std::uint64_t ZipReader::memberCount() const {
  zip_int64_t n = zip_get_num_entries(archive_, 0);
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

std::string ZipReader::memberName(std::uint64_t index) const {
  const char* name = zip_get_name(archive_, index, 0);
  return name ? name : "";
}

// Through libzip's table of the names memberName gives, so finding is no walk over
// the directory; the first of equal names wins. Stored names hold no NUL.
std::optional<std::uint64_t> ZipReader::find(std::string_view name) const {
  // c_str would end the name at the NUL, so a search for "a\0b" would wrongly find "a".
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  const zip_int64_t index = zip_name_locate(archive_, std::string(name).c_str(), 0);
  if (index < 0) return std::nullopt;
  return static_cast<std::uint64_t>(index);
}

std::string ZipReader::notFoundText() { return codeText(ZIP_ER_NOENT); }

Result<ZipMember> ZipReader::openMember(std::uint64_t index) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, index, 0, &stat) != 0) return Failure{zip_strerror(archive_)};
  // libzip marks in `valid` which fields it filled in, so each is tested before its value is used.
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
    return Failure{codeText(ZIP_ER_NOPASSWD)};
  }
  bool zstd = (stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method == kZstdMethod;
  zip_file_t* file = zip_fopen_index(archive_, index, zstd ? ZIP_FL_COMPRESSED : 0);
  if (!file) return Failure{zip_strerror(archive_)};
  // The budget lives on the heap, so this pointer stays good when the ZipReader is moved.
  return ZipMember(file, ZipMember::Declared{stat.size, stat.crc}, zstd, budget_.get());
}

}  // namespace kalverin::zip
