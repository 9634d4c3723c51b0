#include "commands/registry.h"

#include "commands/mvr_export.h"

namespace kalverin {

CommandFamily allCommands() {
  CommandFamily all;
  for (auto family : std::initializer_list<CommandFamily (*)()>{mvrExportCommands}) {
    auto commands = family();
    all.insert(all.end(), std::make_move_iterator(commands.begin()), std::make_move_iterator(commands.end()));
  }
  return all;
}

}  // namespace kalverin
