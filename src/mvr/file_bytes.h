// Whole-file reads and complete writes over POSIX descriptors.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kalverin::mvr {

// The file's bytes, or nullopt with the system's error text in `error` (a folder fails too).
std::optional<std::string> readWholeFile(const std::string& path, std::string* error = nullptr);

// Writes every byte; false on failure, with errno set.
bool writeAll(int fd, const void* data, std::size_t size);

}  // namespace kalverin::mvr
