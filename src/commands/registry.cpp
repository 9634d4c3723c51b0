/*
 * Calls each listed family function in turn and joins the returned commands into one list, in the
 * order of the braces, so a family named there is included and its place there sets its position.
 */
#include "commands/registry.h"

#include "commands/assets.h"
#include "commands/data.h"
#include "commands/dialog.h"
#include "commands/filesystem.h"
#include "commands/gdtf_online.h"
#include "commands/gdtf_resolve.h"
#include "commands/mesh_cache.h"
#include "commands/settings.h"

namespace kalverin {

CommandFamily allCommands() {
  CommandFamily all;
  for (auto family : {dataCommands, filesystemCommands, settingsCommands, dialogCommands, gdtfResolveCommands,
                      assetCommands, meshCacheCommands, gdtfOnlineCommands}) {
    auto commands = family();
    all.insert(all.end(), std::make_move_iterator(commands.begin()), std::make_move_iterator(commands.end()));
  }
  return all;
}

}  // namespace kalverin
