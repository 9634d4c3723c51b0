// The secret plug-in: one entry per key in the desktop's secret store (Secret
// Service), under the schema of the application's identifier. Values are never logged.
#pragma once

#include <string>

#include "shell/plugin_router.h"

namespace kalverin {

// Adds secret.get (the value, or null when none is stored), secret.set and secret.delete.
void addSecretOperations(PluginRouter& router, const std::string& identifier);

}  // namespace kalverin
