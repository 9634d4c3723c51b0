// The program's sources read as text, module by module (a module is a folder under the source
// folder: text, zip, mvr, commands, lib, shell, …), to keep each exception inside the module
// that throws it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kalverin::testing {

// A catch clause that names a type of another module.
struct ForeignCatch {
  std::string file;       // relative to the source folder
  std::string type;       // as the clause names it
  std::string definedIn;  // the module that defines it
};

// The text with its comments, string literals (raw ones too) and character literals blanked,
// so that only code is left to be searched.
std::string codeOnly(std::string_view source);

// The catch clauses under `sourceFolder` that name a type which another module defines and the
// catching module does not; what a library throws (std::, nlohmann's) is defined nowhere here.
std::vector<ForeignCatch> foreignCatches(const std::filesystem::path& sourceFolder);

}  // namespace kalverin::testing
