#include "commands/documents.h"

namespace kalverin {

std::string makeDocumentFolder(const std::filesystem::path& file) {
  if (auto error = makeFolders(file.parent_path())) return "Failed to create directory: " + error.message();
  return {};
}

std::string writeDocument(const std::filesystem::path& file, const std::string& content,
                          const std::string& writeFailure) {
  if (auto error = makeDocumentFolder(file); !error.empty()) return error;
  if (auto error = replaceFile(file, content)) return writeFailure + ": " + error.message();
  return {};
}

Json documentReadResult(const TextRead& read, const std::string& readFailure) {
  if (read.ok()) return {{"content", read.content}, {"success", true}};
  if (read.missing) return {{"content", nullptr}, {"success", true}};
  return documentFailure(readFailure + ": " + read.error);
}

Json documentWriteResult(const std::string& error) {
  return error.empty() ? Json{{"success", true}} : documentFailure(error);
}

Json documentFailure(const std::string& error) { return {{"error", error}, {"success", false}}; }

}  // namespace kalverin
