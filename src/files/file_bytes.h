// Whole-file reads and complete writes over POSIX descriptors.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace kalverin::mvr {

// The file's bytes, or nullopt with the system's error text in `error` (a folder fails too).
std::optional<std::string> readWholeFile(const std::string& path, std::string* error = nullptr);

// Writes every byte; false on failure, with errno set.
bool writeAll(int fd, const void* data, std::size_t size);

// A descriptor closed with the object; -1 when none.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor();
  int get() const { return fd_; }
  // Closes now; false when closing failed.
  bool close();

 private:
  int fd_;
};

// Opens a file for reading; a folder is refused as the read of one would be, with the
// system's error text in `error`.
Descriptor openForReading(const std::string& path, std::string* error);

// Copies what is left of `from` to `to`, in the kernel where it can.
bool copyAll(int from, int to);

}  // namespace kalverin::mvr
