// The archive members that the scene's model members name (textures, buffers), so that the
// import unpacks them with the models and each model instance knows where they went.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "mvr/model_references.h"
#include "mvr/scene_reader.h"
#include "zip/zip_reader.h"

namespace kalverin::mvr {

class NamedModelFiles {
 public:
  explicit NamedModelFiles(const zip::ZipReader& archive) : archive_(archive) {}

  // Notes the members the model member names; a name the archive does not hold is told in `warnings`.
  void inspect(const std::string& model, const zip::Bytes& bytes, std::vector<std::string>& warnings);

  // The named members that `placed` (member → file) does not hold yet.
  std::vector<std::string> unplaced(const std::map<std::string, std::string>& placed) const;

  // Gives each instance of a model member the files it names that `placed` holds. To be called
  // while the instances still name the members as the scene does.
  void attach(std::vector<ImportedObject>& objects, const std::map<std::string, std::string>& placed) const;

 private:
  std::optional<std::string> find(const std::string& name, bool anyCase);

  const zip::ZipReader& archive_;
  std::unordered_map<std::string, std::string> byLowerName_;  // made at the first search in any case
  std::map<std::string, std::vector<ReferencedMember>> named_;
};

}  // namespace kalverin::mvr
