// Test helpers: model files built byte by byte, naming the files an import carries along.
#pragma once

#include <string>

namespace kalverin::test {

// A binary glTF whose JSON chunk holds `json`, padded with blanks as the format asks.
std::string glb(std::string json);

// A 3DS model whose one material has a texture map of that file name.
std::string tdsWithTexture(const std::string& texture);

}  // namespace kalverin::test
