#include "mvr/shared_folder.h"

#include <algorithm>
#include <cctype>

#include "mvr/archive_names.h"
#include "text/utf8_sequence.h"

namespace kalverin::mvr {
namespace {

namespace fs = std::filesystem;

struct Row {
  std::string fileName;  // the name the row starts with
  unsigned number;
};

// The row a name "x-N.ext" (N from 2, no leading zero) stands in.
std::optional<Row> rowOf(const std::string& name) {
  const fs::path path(name);
  const std::string stem = path.stem().string();
  const auto dash = stem.rfind('-');
  if (dash == std::string::npos || dash + 1 == stem.size() || stem.size() - dash > 10 || stem[dash + 1] == '0')
    return std::nullopt;
  const std::string digits = stem.substr(dash + 1);
  if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) return std::nullopt;
  const auto number = static_cast<unsigned>(std::stoul(digits));
  if (number < 2) return std::nullopt;
  return Row{stem.substr(0, dash) + path.extension().string(), number};
}

using ByContent = std::map<std::pair<std::uint64_t, Digest>, std::pair<std::string, unsigned>>;

// Of two equal files the one earlier in the row is the one named.
void keepEarliest(ByContent& byContent, std::uint64_t size, const Digest& digest, const std::string& name,
                  unsigned number) {
  auto [at, added] = byContent.try_emplace({size, digest}, name, number);
  if (!added && number < at->second.second) at->second = {name, number};
}

}  // namespace

std::string numberedName(const std::string& fileName, unsigned number) {
  if (number == 1) return fileName;
  const fs::path path(fileName);
  const std::string suffix = "-" + std::to_string(number) + path.extension().string();
  if (suffix.size() >= kFileNameLimit) return fittedFileName(path.stem().string() + suffix);
  return std::string(text::utf8Prefix(path.stem().string(), kFileNameLimit - suffix.size())) + suffix;
}

SharedFolder::SharedFolder(fs::path folder, IsIndexed isIndexed)
    : folder_(std::move(folder)), isIndexed_(std::move(isIndexed)) {}

// A folder that cannot be listed counts as empty: a name then taken after all fails the
// write that would have replaced it.
void SharedFolder::list() {
  if (listed_) return;
  listed_ = true;
  std::error_code error;
  for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code statusError;
    Entry entry{true, fs::is_regular_file(it->symlink_status(statusError)), 0};
    if (entry.regular) entry.size = it->file_size(statusError);
    names_.emplace(name, entry);
    addToFamily(name, name, 1, entry);
    if (const auto row = rowOf(name)) addToFamily(row->fileName, name, row->number, entry);
  }
}

void SharedFolder::addToFamily(const std::string& family, const std::string& name, unsigned number,
                               const Entry& entry) {
  if (!entry.regular) return;
  Family& row = families_[family];
  if (entry.digest) {
    keepEarliest(row.byContent, entry.size, *entry.digest, name, number);
  } else if (entry.existed) {
    row.undigested.emplace(entry.size, std::make_pair(name, number));
  }
}

// A file of the row holding the same bytes: only files of the content's size are ever read,
// each compared once and digested once at the most.
std::optional<std::string> SharedFolder::equalFile(Family& family, Content& content) {
  const std::uint64_t size = content.size();
  const auto [first, last] = family.undigested.equal_range(size);
  const auto known = family.byContent.lower_bound({size, Digest{}});
  const bool anyKnown = known != family.byContent.end() && known->first.first == size;
  if (first == last && !anyKnown) return std::nullopt;
  // The one file of that size, looked at for the first time, is compared with the content:
  // neither needs a digest then.
  if (!anyKnown && std::next(first) == last && !content.digestIfKnown()) {
    const std::string& name = first->second.first;
    if (Entry& entry = names_.at(name); !entry.compared) {
      entry.compared = true;
      if (content.sameAsFile((folder_ / name).string())) return name;
      return std::nullopt;
    }
  }
  std::vector<std::pair<std::string, unsigned>> pending;
  for (auto it = first; it != last; ++it) pending.push_back(it->second);
  family.undigested.erase(first, last);
  for (const auto& [name, number] : pending) {
    Entry& entry = names_.at(name);
    if (!entry.digest) entry.digest = fileDigest((folder_ / name).string());
    if (entry.digest) keepEarliest(family.byContent, size, *entry.digest, name, number);
  }
  const auto found = family.byContent.find({size, content.digest()});
  if (found == family.byContent.end()) return std::nullopt;
  return found->second.first;
}

// Each file is looked at once: the first content whose row reaches it decides.
bool SharedFolder::isCutOffCopy(const std::string& name, const Content& content) {
  Entry& entry = names_.at(name);
  if (entry.examined || !entry.existed || !entry.regular) return false;
  entry.examined = true;
  const fs::path file = folder_ / name;
  return entry.size < content.size() && !isIndexed_(file) && content.startsWithFile(file.string());
}

SharedFolder::Place SharedFolder::place(const std::string& fileName, Content& content, Later later) {
  list();
  Family& family = families_[fileName];
  if (auto same = equalFile(family, content)) return {*same, Placing::Reuse};
  while (true) {
    const unsigned number = family.next++;
    const std::string name = numberedName(fileName, number);
    Placing placing = Placing::New;
    if (names_.count(name) != 0) {
      if (!isCutOffCopy(name, content)) continue;
      placing = Placing::ReplacePartial;
    }
    if (later == Later::Found) content.digest();
    Entry& entry = names_[name] = Entry{false, true, content.size(), true, false, content.digestIfKnown()};
    addToFamily(fileName, name, number, entry);
    if (number != 1) addToFamily(name, name, 1, entry);
    return {name, placing};
  }
}

}  // namespace kalverin::mvr
