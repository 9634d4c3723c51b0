#include "lib/context.h"

namespace kalverin {

ShellContext generateContext() {
  ShellContext context;
  context.identity = Identity{
      .productName = "kalverin",
      .version = "0.0.12",
      .identifier = "com.tavel.kalve",
      .executable = "kalverin",
      .authors = "Ostrane",
      .description = "An app for lighting plans",
  };
  context.windows.push_back(WindowConfig{
      .label = "main",
      .url = "/",
      .title = "kalverin",
      .width = 1200,
      .height = 800,
      .dragDropHandler = false,
  });
  context.packedFiles = PackedFiles::fromResources();
  return context;
}

}  // namespace kalverin
