/*
 * Offers the `select_directory` command, which waits for the shell's folder chooser on a thread of
 * its own.
 */
#include "commands/dialog.h"

#include "commands/utf8.h"

namespace kalverin {
namespace {

struct SelectDirectoryArgs {
  AppHandle* app = nullptr;
};

Answer selectDirectory(const SelectDirectoryArgs& args) {
  const auto folder = args.app->pickFolder();
  // Two layers: a failed Result rejects the call, while a cancelled dialog is an ordinary answer
  // of null.
  if (!folder) return Answer::error("Error waiting for dialog result");
  return *folder ? Answer::value(replaceInvalidUtf8(**folder)) : Answer::null();
}

}  // namespace

CommandFamily dialogCommands() {
  return {command<SelectDirectoryArgs>("select_directory", Runs::Task, {arg<ArgKind::App>(&SelectDirectoryArgs::app)},
                                       selectDirectory)};
}

}  // namespace kalverin
