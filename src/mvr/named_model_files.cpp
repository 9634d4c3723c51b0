/*
 * Resolves the names that model members refer to into archive members and later writes their
 * unpacked locations into the scene's geometry instances. Inspecting a model fills a map from
 * model to resolved files. The unplaced query and the final attachment read that map, so each
 * model has to be inspected before either of them.
 */
#include "mvr/named_model_files.h"

#include <set>

#include "mvr/archive_names.h"
#include "text/ascii_lower.h"

namespace kalverin::mvr {

void NamedModelFiles::inspect(const std::string& model, const zip::Bytes& bytes, std::vector<std::string>& warnings) {
  const auto find = [this](const std::string& name, bool anyCase) { return this->find(name, anyCase); };
  for (const auto& reference : modelReferences(model, zip::textOf(bytes))) {
    if (auto member = referencedMember(model, reference, find)) named_[model].push_back(std::move(*member));
    else
      warnings.push_back("Archive member " + quotedName(model) + " names " + quotedName(reference) +
                         ", which the archive does not hold");
  }
}

std::vector<std::string> NamedModelFiles::unplaced(const std::map<std::string, std::string>& placed) const {
  std::set<std::string> members;
  // Several models may name one texture; the set gives each member once, in sorted order.
  for (const auto& [model, named] : named_)
    for (const auto& file : named)
      if (!placed.contains(file.member)) members.insert(file.member);
  return {members.begin(), members.end()};
}

void NamedModelFiles::attach(std::vector<ImportedObject>& objects, const std::map<std::string, std::string>& placed) const {
  if (named_.empty()) return;
  for (auto& object : objects)
    for (auto& instance : object.geometries) {
      // The lookup key is the model's name in the archive, so an instance whose file name was
      // already rewritten finds nothing here.
      const auto named = named_.find(instance.fileName);
      if (named == named_.end()) continue;
      for (const auto& file : named->second)
        if (const auto to = placed.find(file.member); to != placed.end())
          instance.namedFiles.push_back({file.name, to->second});
    }
}

std::optional<std::string> NamedModelFiles::find(const std::string& name, bool anyCase) {
  if (!anyCase) return archive_.find(name) ? std::optional(name) : std::nullopt;
  if (byLowerName_.empty())
    for (std::uint64_t i = 0; i < archive_.memberCount(); ++i) {
      std::string member = archive_.memberName(i);
      // When two members differ only in letter case, emplace keeps the first one in archive order.
      byLowerName_.emplace(text::asciiLower(member), std::move(member));
    }
  const auto found = byLowerName_.find(text::asciiLower(name));
  return found == byLowerName_.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace kalverin::mvr
