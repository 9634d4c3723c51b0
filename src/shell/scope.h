// File scopes: which absolute paths the page may reach. A path is resolved
// (symlinks, "." and "..") before it is matched by whole segments, and the
// resolved path is the one the caller then uses.
#pragma once

#include <filesystem>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

namespace kalverin {

// Target: the last segment is followed (the file read or written).
// Entry: the last segment is kept as it is (remove or rename a link itself).
enum class Resolve { Target, Entry };

// The real location of an absolute path: the part that exists with its symlinks
// resolved, the rest appended. nullopt for a relative path, a NUL byte or a
// symlink that cannot be resolved.
std::optional<std::filesystem::path> resolvePath(const std::string& path, Resolve mode = Resolve::Target);

class ScopeSet {
 public:
  // A pattern is an absolute path (that path only) or a path ending in "/**"
  // (everything below it); a leading "$HOME" stands for `home`.
  ScopeSet(const std::vector<std::string>& patterns, const std::string& home);

  // A dialog pick: a folder counts with everything below it, a file as itself. Picks come
  // on the GUI thread while the file thread admits paths, so the entries are locked.
  void allow(const std::string& path, bool recursive);

  // The resolved path when it lies inside the scope.
  std::optional<std::filesystem::path> admit(const std::string& path, Resolve mode = Resolve::Target) const;

 private:
  struct Entry {
    std::filesystem::path root;
    bool self;
    bool below;
  };
  void add(const std::string& path, bool self, bool below);
  bool contains(const std::filesystem::path& resolved) const;

  std::vector<Entry> entries_;
  mutable std::shared_mutex mutex_;
};

// The file plug-in's scope and the local-file scheme's; a dialog pick joins both.
struct FileScopes {
  ScopeSet files;
  ScopeSet localFiles;

  void allowPick(const std::string& path, bool recursive) {
    files.allow(path, recursive);
    localFiles.allow(path, recursive);
  }
};

}  // namespace kalverin
