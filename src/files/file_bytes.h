// Whole-file reads and complete writes over POSIX descriptors; failures carry the system's text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "text/result.h"

namespace kalverin {

// A descriptor closed with the object; -1 when none.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor();
  int get() const { return fd_; }
  // Closes now, with the failure that a destructor would lose.
  Result<void> close();

 private:
  int fd_;
};

// Writes every byte, resuming after interruptions.
Result<void> writeAll(int fd, std::string_view bytes);

// The file's bytes; a folder fails too.
Result<std::string> readWholeFile(const std::filesystem::path& path);

// Opens a file for reading; a folder is refused as the read of one would be.
Result<Descriptor> openForReading(const std::filesystem::path& path);

}  // namespace kalverin
