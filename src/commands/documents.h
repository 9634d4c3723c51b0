// Reading and writing whole text documents, and the answer records of the document commands.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "commands/command.h"
#include "commands/file_io.h"

namespace kalverin {

// Creates the document's folder, then replaces the document through a temporary file.
// Fails "Failed to create directory: {}" or "{writeFailure}: {}".
Result<void> writeDocument(const std::filesystem::path& file, const std::string& content,
                           const std::string& writeFailure);

// What a conditional write expects the document to hold.
struct ExpectedContent {
  std::optional<std::string> text;  // what the caller read; none: written whatever the file holds
  std::string ofMissingFile;        // what a file that does not exist counts as holding
  std::string changed;              // why a write over a file holding something else is refused
};

// `writeDocument` under the lock of the document's folder, which every running program takes,
// and only while the file still holds `expected.text`; a refusal is "{writeFailure}: {changed}".
Result<void> writeDocumentIfUnchanged(const std::filesystem::path& file, const std::string& content,
                                      const ExpectedContent& expected, const std::string& writeFailure);

// `DocumentReadResult` of `readTextFile`: {content, success}, {content: null, success} for a
// missing file, or {error, success: false} with the error after `readFailure`.
Json documentReadResult(const Result<std::string>& read, const std::string& readFailure);

// `DocumentWriteResult`: {success}, or {error, success: false}.
Json documentWriteResult(const Result<void>& written);

// The failure shape both records share: {error, success: false}.
Json documentFailure(const std::string& error);

}  // namespace kalverin
