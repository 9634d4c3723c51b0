#include "commands/data.h"

#include <array>
#include <filesystem>

#include "commands/file_io.h"

namespace kalverin {
namespace {

namespace fs = std::filesystem;

struct SkeletonFolder {
  const char* path;  // relative to the chosen directory
  bool required;     // by the check
};

constexpr std::array<SkeletonFolder, 9> kSkeleton{{
    {"KALVERIN_data", true},
    {"KALVERIN_data/fixture library", true},
    {"KALVERIN_data/fixture library/custom fixtures", false},
    {"KALVERIN_data/fixture library/gdtf-files", true},
    {"KALVERIN_data/3d files", false},
    {"KALVERIN_data/settings", true},
    {"KALVERIN_data/shows", true},
    {"KALVERIN_data/shows/MVR", false},
    {"KALVERIN_data/shows/json", false},
}};

constexpr const char* kShareList = "KALVERIN_data/fixture library/gdtf-share-list.json";

// A path between double quotes, with backslash escapes for quotes, backslashes and control characters.
std::string quoted(const fs::path& path) {
  return Json(path.string()).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Every folder of the skeleton and the empty share list under `root`.
Result<void> makeStructure(const fs::path& root) {
  for (const auto& folder : kSkeleton) {
    const fs::path path = root / folder.path;
    if (auto made = makeFolders(path); !made)
      return Failure{"Failed to create directory " + quoted(path) + ": " + made.failure().detail};
  }
  if (auto written = replaceFile(root / kShareList, "[]"); !written)
    return Failure{"Failed to create gdtf-share-list.json: " + written.failure().detail};
  return {};
}

struct StructureArgs {
  std::string rootPath;
  AppHandle* app = nullptr;
};

struct GreetArgs {
  std::string name;
};

// The page checks its data folder at start and creates one when it sets it up: either way
// that is the folder it works in from then on.
Answer checkStructure(const StructureArgs& args) {
  const fs::path root = args.rootPath;
  bool complete = true;
  for (const auto& folder : kSkeleton) {
    std::error_code ignored;
    if (folder.required && !fs::is_directory(root / folder.path, ignored)) {
      complete = false;
      break;
    }
  }
  if (complete) args.app->useDataFolder(root);
  return Answer::value(Json{{"success", complete}});
}

// `DirectoryStructureResult` of the creation: `success`, then `error` when there is one.
Answer createStructure(const StructureArgs& args) {
  const Result<void> made = makeStructure(args.rootPath);
  if (made) args.app->useDataFolder(args.rootPath);
  return Answer::value(reportRecord(made));
}

Answer greet(const GreetArgs& args) { return Answer::value("Hello, " + args.name + "! Kalverin greets you."); }

std::vector<ArgField<StructureArgs>> structureFields() {
  return {arg<ArgKind::Path>("rootPath", &StructureArgs::rootPath), arg<ArgKind::App>(&StructureArgs::app)};
}

}  // namespace

CommandFamily dataCommands() {
  return {
      command<GreetArgs>("greet", Runs::Gui, {arg<ArgKind::Text>("name", &GreetArgs::name)}, greet),
      command<StructureArgs>("check_data_directory_structure", Runs::Gui, structureFields(), checkStructure),
      command<StructureArgs>("create_data_directory_structure", Runs::Gui, structureFields(), createStructure),
  };
}

}  // namespace kalverin
