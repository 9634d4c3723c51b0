// A size in bytes as a person reads it: "256 MiB", "64 KiB" or "1000 bytes".
#pragma once

#include <cstdint>
#include <string>

namespace kalverin::text {

// In the largest of MiB, KiB and bytes that holds `bytes` whole.
std::string byteSizeText(std::uint64_t bytes);

}  // namespace kalverin::text
