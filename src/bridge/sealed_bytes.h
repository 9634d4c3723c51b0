// Bytes kept in a sealed memory file: once sealed they can neither change nor
// change size, so they cross to the page's process by descriptor, with no copy
// on the way and nothing the reader must guard against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kalverin {

class SealedBytes {
 public:
  // Copies `bytes` into a new sealed memory file; throws std::system_error when none can be made.
  static SealedBytes copyOf(std::string_view bytes);
  // Takes ownership of a descriptor from the page's process; nullopt (and the descriptor
  // closed) unless it is a memory file sealed against writing, growing and shrinking.
  static std::optional<SealedBytes> adopt(int fd);

  std::size_t size() const;
  // The descriptor, still owned by this value.
  int fd() const;
  // The bytes, mapped read-only on first use; one thread at a time.
  std::string_view view() const;
  // Copies the bytes into `destination` (size() of them) by reading the file, so no page of
  // it is mapped here: in the page's process, straight into the page's own buffer.
  std::error_code readInto(void* destination) const;
  // Writes the bytes at `fd`'s offset, the kernel copying them from the file.
  std::error_code writeTo(int fd) const;

 private:
  struct File;
  explicit SealedBytes(std::shared_ptr<File> file) : file_(std::move(file)) {}
  std::shared_ptr<File> file_;
  friend class SealedBytesWriter;
};

// Fills a memory file piece by piece, then seals it.
class SealedBytesWriter {
 public:
  // Throws std::system_error when no memory file can be made.
  SealedBytesWriter();
  SealedBytesWriter(SealedBytesWriter&&) noexcept;
  ~SealedBytesWriter();

  std::error_code append(std::string_view bytes);
  std::size_t size() const { return size_; }
  // Throws std::system_error when the file cannot be sealed.
  SealedBytes seal() &&;

 private:
  int fd_;
  std::size_t size_ = 0;
};

}  // namespace kalverin
