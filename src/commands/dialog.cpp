#include "commands/dialog.h"

#include "commands/utf8.h"

namespace kalverin {
namespace {

Answer selectDirectory(const Args& args) {
  try {
    const auto folder = args.app().pickFolder();
    return folder ? Answer::value(replaceInvalidUtf8(*folder)) : Answer::null();
  } catch (...) {
    return Answer::error("Error waiting for dialog result");
  }
}

}  // namespace

CommandFamily dialogCommands() {
  return {{"select_directory", Runs::Task, {{Args::kAppKey, ArgKind::App}}, selectDirectory}};
}

}  // namespace kalverin
