/*
 * Builds small binary model files as strings, with numbers low byte first. A chunk's length comes
 * from its finished body, so nested chunks are put together from the inside out.
 */
#include "model_files.h"

#include <cstdint>

namespace kalverin::test {
namespace {

std::string le32(std::uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  return out;
}

// A 3DS chunk: its id, its length with the 6-byte header, its body.
std::string chunk(std::uint16_t id, const std::string& body) {
  return std::string{static_cast<char>(id & 0xff), static_cast<char>(id >> 8)} +
         le32(static_cast<std::uint32_t>(body.size() + 6)) + body;
}

}  // namespace

std::string glb(std::string json) {
  // The outer remainder turns a pad of 4 into 0: 5 bytes get 3 blanks, 8 bytes get none.
  json.append((4 - json.size() % 4) % 4, ' ');
  // The total counts the 12-byte file header and the 8-byte chunk header besides the JSON.
  return "glTF" + le32(2) + le32(static_cast<std::uint32_t>(20 + json.size())) +
         le32(static_cast<std::uint32_t>(json.size())) + "JSON" + json;
}

std::string tdsWithTexture(const std::string& texture) {
  const std::string map = chunk(0xA200, chunk(0x0030, std::string(2, '\0')) + chunk(0xA300, texture + '\0'));
  const std::string material = chunk(0xAFFF, chunk(0xA000, "Brick" + std::string(1, '\0')) + map);
  return chunk(0x4D4D, chunk(0x0002, le32(3)) + chunk(0x3D3D, chunk(0x3D3E, le32(3)) + material));
}

}  // namespace kalverin::test
