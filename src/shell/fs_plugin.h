// The file plug-in: plain file access inside the file scope.
#pragma once

#include "shell/plugin_router.h"
#include "shell/scope.h"

namespace kalverin {

// Adds fs.read_text_file, fs.write_text_file, fs.read_file, fs.write_file, fs.read_dir,
// fs.stat, fs.exists, fs.mkdir, fs.remove and fs.rename, all on the router's file thread
// (fs.read_file answers bytes; fs.write_file takes them and may append them; fs.stat answers
// the file's version, which fs.rename may expect of its target); `scope` must outlive the router.
void addFsOperations(PluginRouter& router, const ScopeSet& scope);

// The rejection of a path outside the scopes.
std::string pathNotAllowed(const std::string& path);

}  // namespace kalverin
