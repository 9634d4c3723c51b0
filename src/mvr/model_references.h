// The files a model file names: the images and buffers of a glTF model (.gltf, .glb)
// and the texture maps of a 3DS model. A model comes back whole only with them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalverin::mvr {

// The references of the model named `modelName` (its format taken from the extension) as the
// model writes them, each once, in order; none for another format or bytes that do not read.
// Embedded data ("data:") and references with a scheme or an absolute path are left out.
std::vector<std::string> modelReferences(std::string_view modelName, std::string_view bytes);

// A member of the archive a model's reference names.
struct ReferencedMember {
  std::string member;  // the archive member
  std::string name;    // its name relative to the model's folder, as it goes back beside the model
};

// The member that `reference` of the model member `modelMember` names: relative to the model's
// folder, as written or percent-decoded, compared exactly and then in any letter case. `find`
// answers the member of a name as the archive has it, exactly or in any letter case.
using FindMember = std::function<std::optional<std::string>(const std::string& name, bool anyCase)>;
std::optional<ReferencedMember> referencedMember(const std::string& modelMember, const std::string& reference,
                                                 const FindMember& find);

}  // namespace kalverin::mvr
