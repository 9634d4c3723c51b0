// The file plug-in: plain file access inside the file scope.
#pragma once

#include "shell/exports_folder.h"
#include "shell/plugin_router.h"
#include "shell/scope.h"

namespace kalverin {

// Adds fs.read_text_file, fs.write_text_file, fs.read_file, fs.write_file, fs.read_dir,
// fs.stat, fs.exists, fs.mkdir, fs.remove and fs.rename, all on the router's file thread
// (fs.read_file answers bytes; fs.write_file takes them and may append them; fs.stat, and
// fs.read_text_file with its text, answer the file's version when asked, which fs.rename may
// expect of its target; fs.rename puts its file in place durably); the files written are told
// to `exports`. `scope` and `exports` must outlive the router.
void addFsOperations(PluginRouter& router, const ScopeSet& scope, ExportsFolder& exports);

// The rejection of a path outside the scopes.
std::string pathNotAllowed(const std::string& path);

}  // namespace kalverin
