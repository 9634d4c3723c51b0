/*
 * Writes text documents and shapes the JSON records that report how reading or writing went. Both
 * writers create the folder first and end in `replaceFile`; the conditional one also holds the
 * folder's lock while it compares the current text with what the caller read. Failures gain the
 * caller's prefix on the way out.
 */
#include "commands/documents.h"

#include "commands/folder_lock.h"

namespace kalverin {
namespace {

Result<void> makeDocumentFolder(const std::filesystem::path& file) {
  if (auto made = makeFolders(file.parent_path()); !made)
    return Failure{"Failed to create directory: " + made.failure().detail};
  return {};
}

Failure writeFailed(const std::string& writeFailure, const std::string& reason) {
  return Failure{writeFailure + ": " + reason};
}

}  // namespace

Result<void> writeDocument(const std::filesystem::path& file, const std::string& content,
                           const std::string& writeFailure) {
  if (auto made = makeDocumentFolder(file); !made) return made;
  if (auto replaced = replaceFile(file, content); !replaced) return writeFailed(writeFailure, replaced.failure().detail);
  return {};
}

Result<void> writeDocumentIfUnchanged(const std::filesystem::path& file, const std::string& content,
                                      const ExpectedContent& expected, const std::string& writeFailure) {
  if (auto made = makeDocumentFolder(file); !made) return made;
  // The folder must exist before it can be locked. The lock lasts until the function returns, so
  // it covers the comparison and the replacement together.
  const FolderLock lock(file.parent_path());
  if (!lock.held()) return writeFailed(writeFailure, lock.held().failure().detail);
  if (expected.text) {
    const Result<std::string> current = readTextFile(file);
    const bool missing = !current && current.failure().status == FailureStatus::NotFound;
    if (!current && !missing) return writeFailed(writeFailure, current.failure().detail);
    // With `ofMissingFile` "[]" and an expected "[]", a missing file passes and is created; an
    // expected "[1]" is refused.
    if ((missing ? expected.ofMissingFile : *current) != *expected.text) return writeFailed(writeFailure, expected.changed);
  }
  return writeDocument(file, content, writeFailure);
}

Json documentReadResult(const Result<std::string>& read, const std::string& readFailure) {
  if (read) return {{"content", *read}, {"success", true}};
  // A missing document is a success with null content, so the caller can tell it from an empty
  // one.
  if (read.failure().status == FailureStatus::NotFound) return {{"content", nullptr}, {"success", true}};
  return documentFailure(readFailure + ": " + read.failure().detail);
}

Json documentWriteResult(const Result<void>& written) {
  return written ? Json{{"success", true}} : documentFailure(written.failure().detail);
}

Json documentFailure(const std::string& error) { return {{"error", error}, {"success", false}}; }

}  // namespace kalverin
