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

#include "text/result.h"

namespace kalverin {

class SealedBytes {
 public:
  // Copies `bytes` into a new sealed memory file; fails with the system call's name and text
  // ("memfd_create: …") when none can be made.
  static Result<SealedBytes> copyOf(std::string_view bytes);
  // Takes ownership of a descriptor from the page's process; nullopt (and the descriptor
  // closed) unless it is a memory file sealed against writing, growing and shrinking.
  static std::optional<SealedBytes> adopt(int fd);

  std::size_t size() const;
  // The descriptor, still owned by this value.
  int fd() const;
  // The bytes, mapped read-only on first use; one thread at a time. A mapping is memory: one
  // that cannot be made throws std::bad_alloc, as any allocation that fails does.
  std::string_view view() const;
  // Copies the bytes into `destination` (size() of them) by reading the file, so no page of
  // it is mapped here: in the page's process, straight into the page's own buffer.
  Result<void> readInto(void* destination) const;
  // Writes the bytes at `fd`'s offset, the kernel copying them from the file.
  Result<void> writeTo(int fd) const;

 private:
  struct File;
  explicit SealedBytes(std::shared_ptr<File> file) : file_(std::move(file)) {}
  std::shared_ptr<File> file_;
  friend class SealedBytesWriter;
};

// Fills a memory file piece by piece, then seals it.
class SealedBytesWriter {
 public:
  // Fails as `copyOf` when no memory file can be made.
  static Result<SealedBytesWriter> open();
  SealedBytesWriter(SealedBytesWriter&&) noexcept;
  ~SealedBytesWriter();

  // Fails with the system's text.
  Result<void> append(std::string_view bytes);
  std::size_t size() const { return size_; }
  // Fails ("F_ADD_SEALS: …") when the file cannot be sealed.
  Result<SealedBytes> seal() &&;

 private:
  explicit SealedBytesWriter(int fd) : fd_(fd) {}
  int fd_;
  std::size_t size_ = 0;
};

}  // namespace kalverin
