// What the MVR import's handling of the archive costs where the archive is crafted: many
// members of one name ("dN/x.gdtf"), imported into an empty library and then again over
// the files of the first import, many empty members named *.gdtf, which are passed over, and
// a large file that is no archive, which is refused before anything is copied.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "mvr/mvr_import.h"
#include "zipped.h"

namespace {

namespace fs = std::filesystem;
using kalverin::mvr::importMvr;

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fixture-type file: a ZIP archive whose description.xml holds `text`.
std::string fixtureType(const std::string& text) { return kalverin::bench::zipped({{"description.xml", text}}); }

// The one fixture names x.gdtf without a folder, while sameNamedMembers stores its files as
// d0/x.gdtf, d1/x.gdtf and so on, and emptyMembers holds no member of that name at all.
const std::string kScene =
    "<GeneralSceneDescription><Scene><Layers><Layer uuid=\"L\"><ChildList><Fixture uuid=\"F\"><GDTFSpec>"
    "x.gdtf</GDTFSpec></Fixture></ChildList></Layer></Layers></Scene></GeneralSceneDescription>";

fs::path sameNamedMembers(const fs::path& dir, int members) {
  kalverin::bench::Members archive{{"GeneralSceneDescription.xml", kScene}};
  // Each member holds its own number in its text, so files that share the name x.gdtf still differ
  // in content and cannot be taken for copies of one another.
  for (int i = 0; i < members; ++i)
    archive.emplace_back("d" + std::to_string(i) + "/x.gdtf", fixtureType("fixture type " + std::to_string(i)));
  const fs::path path = dir / ("members-" + std::to_string(members) + ".mvr");
  writeFile(path, kalverin::bench::zipped(archive));
  return path;
}

// Here the names all differ and the members hold no bytes, so the archive's size comes almost
// wholly from its scene and the entries' own records.
fs::path emptyMembers(const fs::path& dir, int members) {
  kalverin::bench::Members archive{{"GeneralSceneDescription.xml", kScene}};
  for (int i = 0; i < members; ++i) archive.emplace_back("types/" + std::to_string(i) + ".gdtf", "");
  const fs::path path = dir / ("empty-" + std::to_string(members) + ".mvr");
  writeFile(path, kalverin::bench::zipped(archive));
  return path;
}

// Counts the entries directly inside the folder. An import that passes over every member may leave
// the folder uncreated, so a missing folder counts as 0 instead of making the directory iterator
// throw.
std::size_t filesIn(const fs::path& folder) {
  std::error_code error;
  return fs::exists(folder, error) ? static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {})) : 0;
}

double secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("kalverin-archive-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto quiet = [](const char*, std::optional<std::uint32_t>, std::optional<std::uint32_t>) {};
  for (const int members : {1000, 3000}) {
    const fs::path archive = sameNamedMembers(dir, members);
    // The third folder, which the import benchmark uses for models, stays unset because these
    // archives hold no model files.
    const kalverin::mvr::ImportFolders folders{(dir / "gdtf").string(), (dir / "shows").string(), std::nullopt};
    std::string error;
    // The order matters: the first import meets no library folder, and the second must find the
    // files the first one left. The error printed below comes from the first import.
    const double first = secondsOf([&] { error = importMvr(archive.string(), folders, quiet).error.value_or(""); });
    const double again = secondsOf([&] { importMvr(archive.string(), folders, quiet); });
    std::printf("%d members of one name (%ju KiB archive): import %.2f s, again over its files %.2f s%s%s\n", members,
                static_cast<std::uintmax_t>(fs::file_size(archive) >> 10), first, again, error.empty() ? "" : "; ",
                error.c_str());
    // Without this the round of 3000 members would start over the library of the round of 1000,
    // and its first import would no longer be one into an empty library.
    fs::remove_all(dir / "gdtf");
    fs::remove_all(dir / "shows");
  }
  {
    const int members = 300000;
    const fs::path archive = emptyMembers(dir, members);
    // No folder for shows is given, so the time does not include keeping a copy of the archive,
    // and no shows folder is left behind to upset the check at the end of main.
    const kalverin::mvr::ImportFolders folders{(dir / "gdtf").string(), std::nullopt, std::nullopt};
    std::size_t warnings = 0;
    const double seconds = secondsOf([&] { warnings = importMvr(archive.string(), folders, quiet).warnings.size(); });
    std::printf("%d empty members named *.gdtf (%ju KiB archive): import %.2f s, %zu files in the library, %zu warnings\n",
                members, static_cast<std::uintmax_t>(fs::file_size(archive) >> 10), seconds, filesIn(dir / "gdtf"),
                warnings);
    fs::remove_all(dir / "gdtf");
  }
  const fs::path notArchive = dir / "large.mvr";
  {
    // The stream lives in a block of its own so that it is flushed and closed before the import
    // opens the file. Writing one 1 MiB chunk 512 times gives 512 MiB without holding it in
    // memory.
    std::ofstream out(notArchive, std::ios::binary);
    const std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 512; ++i) out << chunk;
  }
  std::string error;
  const double refused = secondsOf([&] {
    error = importMvr(notArchive.string(), {std::nullopt, (dir / "shows").string(), std::nullopt}, quiet).error.value_or("");
  });
  // The shows folder was removed after each earlier round, so if it exists now, this import made
  // it.
  std::printf("512 MiB file that is no archive: \"%s\" in %.3f s, %s\n", error.c_str(), refused,
              fs::exists(dir / "shows") ? "a copy was written" : "nothing written");
  fs::remove_all(dir);
}
