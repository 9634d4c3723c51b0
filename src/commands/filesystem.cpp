/*
 * Answers the front end's commands by passing each handler an argument struct that the table at
 * the end describes field by field. Both writes go through writeDocumentIfUnchanged with an
 * ExpectedContent, which joins the text the caller last saw, the text that stands for a missing
 * file and the refusal message. Show index failures become error answers, while the library
 * handlers put their outcome, good or bad, into a value answer.
 */
#include "commands/filesystem.h"

#include <filesystem>

#include "commands/documents.h"
#include "commands/file_io.h"
#include "commands/url_opener.h"

namespace kalverin {
namespace {

// Reading and writing must share this text: a caller that got it for a missing file can send it
// back as expectedContent, and the write then still matches while the file is missing.
constexpr const char* kEmptyShowIndex = R"({"shows":[],"lastUpdate":0})";

struct ShowIndexReadArgs {
  std::string indexPath;
};

struct PathArgs {
  std::string path;
};

// A document written only while it still holds `expectedContent`, when that is given.
struct DocumentWriteArgs {
  std::string path;
  std::string content;
  std::optional<std::string> expectedContent;
};

// Only the key of the path differs between the two write commands: "indexPath" for the index,
// "path" for the library.
std::vector<ArgField<DocumentWriteArgs>> documentWriteFields(const char* pathKey) {
  return {arg<ArgKind::Path>(pathKey, &DocumentWriteArgs::path),
          arg<ArgKind::Text>("content", &DocumentWriteArgs::content),
          arg<ArgKind::OptionalText>("expectedContent", &DocumentWriteArgs::expectedContent)};
}

struct UrlArgs {
  std::string url;
};

Answer readShowIndex(const ShowIndexReadArgs& args) {
  Result<std::string> read = readTextFile(args.indexPath);
  // This test must come before the general one below, or a missing index would be answered as an
  // error instead of as an empty index.
  if (!read && read.failure().status == FailureStatus::NotFound) return Answer::value(kEmptyShowIndex);
  if (!read) return Answer::error("Failed to read show index: " + read.failure().detail);
  return Answer::value(std::move(*read));
}

// With `expectedContent` only while the file still holds that text (a missing file holds the
// default index), so a change that another window made since the caller read the index is
// never written over.
Answer writeShowIndex(const DocumentWriteArgs& args) {
  const ExpectedContent expected{args.expectedContent, kEmptyShowIndex, kShowIndexChanged};
  return Answer::of(writeDocumentIfUnchanged(args.path, args.content, expected, "Failed to write show index"));
}

Answer readUserLibrary(const PathArgs& args) {
  return Answer::value(documentReadResult(readTextFile(args.path), "Failed to read library"));
}

// As the show index; a missing library holds the empty text.
Answer writeUserLibrary(const DocumentWriteArgs& args) {
  const ExpectedContent expected{args.expectedContent, "", kLibraryChanged};
  return Answer::value(documentWriteResult(
      writeDocumentIfUnchanged(args.path, args.content, expected, "Failed to write library")));
}

Answer checkFileExists(const PathArgs& args) {
  // With an error code given, exists does not throw on a system error; a path that cannot be
  // examined answers false.
  std::error_code ignored;
  return Answer::value(Json{{"exists", std::filesystem::exists(args.path, ignored)}});
}

Answer openExternalUrl(const UrlArgs& args) {
  const std::string& url = args.url;
  // The test comes before startOpener, so a refused URL never reaches it.
  if (!isOpenableUrl(url))
    return Answer::error("Refused to open URL: only http, https, mailto and tel links are opened");
  const Result<void> started = startOpener(url);
  return started ? Answer::null() : Answer::error("Failed to open URL: " + started.failure().detail);
}

}  // namespace

CommandFamily filesystemCommands() {
  return {
      command<ShowIndexReadArgs>("read_show_index", Runs::Worker,
                                 {arg<ArgKind::Path>("indexPath", &ShowIndexReadArgs::indexPath)}, readShowIndex),
      command<DocumentWriteArgs>("write_show_index", Runs::Worker, documentWriteFields("indexPath"), writeShowIndex),
      command<PathArgs>("read_user_library", Runs::Worker, {arg<ArgKind::Path>("path", &PathArgs::path)},
                        readUserLibrary),
      command<DocumentWriteArgs>("write_user_library", Runs::Worker, documentWriteFields("path"), writeUserLibrary),
      command<PathArgs>("check_file_exists", Runs::Gui, {arg<ArgKind::Path>("path", &PathArgs::path)},
                        checkFileExists),
      command<UrlArgs>("open_external_url", Runs::Gui, {arg<ArgKind::Text>("url", &UrlArgs::url)}, openExternalUrl),
  };
}

}  // namespace kalverin
