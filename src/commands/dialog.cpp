#include "commands/dialog.h"

namespace kalverin {
namespace {

Answer selectDirectory(const Args& args) {
  try {
    const auto folder = args.app().pickFolder();
    return folder ? Answer::value(*folder) : Answer::null();
  } catch (...) {
    return Answer::error("Error waiting for dialog result");
  }
}

}  // namespace

CommandFamily dialogCommands() {
  return {{"select_directory", Runs::Task, {{Args::kAppKey, ArgKind::App}}, selectDirectory}};
}

}  // namespace kalverin
