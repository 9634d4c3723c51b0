#include "commands/documents.h"

#include "commands/folder_lock.h"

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

std::string writeDocumentIfUnchanged(const std::filesystem::path& file, const std::string& content,
                                     const ExpectedContent& expected, const std::string& writeFailure) {
  if (auto error = makeDocumentFolder(file); !error.empty()) return error;
  const FolderLock lock(file.parent_path());
  if (lock.error()) return writeFailure + ": " + lock.error().message();
  if (expected.text) {
    const TextRead current = readTextFile(file);
    if (!current.ok() && !current.missing) return writeFailure + ": " + current.error;
    if ((current.missing ? expected.ofMissingFile : current.content) != *expected.text)
      return writeFailure + ": " + expected.changed;
  }
  return writeDocument(file, content, writeFailure);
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
