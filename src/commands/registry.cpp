#include "commands/registry.h"

#include "commands/mvr_export.h"
#include "commands/mvr_import.h"

namespace kalverin {

CommandFamily allCommands() {
  CommandFamily all;
  for (auto family : std::initializer_list<CommandFamily (*)()>{mvrExportCommands, mvrImportCommands}) {
    auto commands = family();
    all.insert(all.end(), std::make_move_iterator(commands.begin()), std::make_move_iterator(commands.end()));
  }
  return all;
}

}  // namespace kalverin
