/*
 * Decides whether an absolute path lies within a set of allowed roots. Roots and requested paths
 * both pass through resolvePath, so real locations are compared, not spellings. The constructor
 * and allow both end in add, which resolves a root before it takes the exclusive lock; contains
 * reads the entries under a shared one. admit returns the resolved path that matched, for the
 * caller to use in place of its own text.
 */
#include "shell/scope.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <mutex>

namespace kalverin {

namespace fs = std::filesystem;

namespace {

bool isDotSegment(const fs::path& segment) { return segment == "." || segment == ".."; }

struct Walk {
  fs::path existing;   // canonical
  fs::path remainder;  // segments that do not exist
  bool dotted = false; // the remainder holds "." or ".."
};

// Walks the segments as the kernel would while they exist (a dangling symlink counts as existing).
std::optional<Walk> walk(const fs::path& path) {
  // The path must be absolute: its first segment is the root directory, which prefix already
  // stands for, so the walk begins at the second.
  fs::path prefix = "/";
  auto it = std::next(path.begin());
  for (; it != path.end(); ++it) {
    if (it->empty()) continue;
    const fs::path next = prefix / *it;
    struct stat info;
    // lstat looks at a link itself, so a dangling link joins the prefix and makes realpath fail
    // below, instead of passing for a missing name.
    if (::lstat(next.c_str(), &info) != 0) break;
    prefix = next;
  }
  char real[PATH_MAX];
  if (::realpath(prefix.c_str(), real) == nullptr) return std::nullopt;
  Walk result{real, {}};
  for (; it != path.end(); ++it) {
    if (it->empty()) continue;
    result.dotted = result.dotted || isDotSegment(*it);
    result.remainder /= *it;
  }
  return result;
}

bool strictlyBelow(const fs::path& path, const fs::path& root) {
  const std::string& p = path.native();
  const std::string& r = root.native();
  if (r == "/") return p.size() > 1;
  // With root /data, /data/a passes but /database does not, because the character after the prefix
  // is b, not a slash.
  return p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/';
}

}  // namespace

std::optional<fs::path> resolvePath(const std::string& text, Resolve mode) {
  if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos) return std::nullopt;
  fs::path path(text);
  if (mode == Resolve::Entry) {
    // A path ending in a slash or a dot segment names no entry to keep, so it falls through and is
    // resolved like a Target.
    const fs::path name = path.filename();
    if (!name.empty() && !isDotSegment(name)) {
      auto parent = resolvePath(path.parent_path().native(), Resolve::Target);
      if (!parent) return std::nullopt;
      return *parent / name;
    }
  }
  // Dots among missing segments may cancel them and lead back into existing ones
  // (missing/../link): resolve the normalised path again until no dot is left.
  for (;;) {
    // Two rounds at most: lexically_normal leaves no dots in an absolute path, so the second walk
    // cannot be dotted.
    auto walked = walk(path);
    if (!walked) return std::nullopt;
    fs::path joined = (walked->existing / walked->remainder).lexically_normal();
    if (!walked->dotted) {
      std::string native = joined.native();
      // Joining an existing path with an empty remainder adds a slash (/data becomes /data/),
      // which would keep it from equalling its root.
      if (native.size() > 1 && native.back() == '/') native.pop_back();
      return fs::path(native);
    }
    path = joined;
  }
}

ScopeSet::ScopeSet(const std::vector<std::string>& patterns, const std::string& home) {
  static const std::string kHome = "$HOME";
  static const std::string kBelow = "/**";
  for (std::string pattern : patterns) {
    if (pattern.compare(0, kHome.size(), kHome) == 0) pattern = home + pattern.substr(kHome.size());
    const bool below = pattern.size() >= kBelow.size() &&
                       pattern.compare(pattern.size() - kBelow.size(), kBelow.size(), kBelow) == 0;
    if (below) pattern.resize(pattern.size() - kBelow.size());
    add(pattern.empty() ? "/" : pattern, !below, below);
  }
}

void ScopeSet::allow(const std::string& path, bool recursive) { add(path, true, recursive); }

void ScopeSet::add(const std::string& path, bool self, bool below) {
  auto root = resolvePath(path);
  // A root that cannot be resolved is dropped and so admits nothing.
  if (!root) return;
  std::unique_lock lock(mutex_);
  entries_.push_back(Entry{std::move(*root), self, below});
}

std::optional<fs::path> ScopeSet::admit(const std::string& path, Resolve mode) const {
  auto resolved = resolvePath(path, mode);
  if (!resolved || !contains(*resolved)) return std::nullopt;
  return resolved;
}

bool ScopeSet::contains(const fs::path& resolved) const {
  std::shared_lock lock(mutex_);
  for (const auto& entry : entries_) {
    if (entry.self && resolved == entry.root) return true;
    if (entry.below && strictlyBelow(resolved, entry.root)) return true;
  }
  return false;
}

}  // namespace kalverin
