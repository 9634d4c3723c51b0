/*
 * Takes a larger unit only when it divides evenly: 2048 gives "2 KiB", 1536 gives "1536 bytes", 0
 * gives "0 bytes".
 */
#include "text/byte_size.h"

namespace kalverin::text {

std::string byteSizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kKiB = 1024, kMiB = kKiB * kKiB;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace kalverin::text
