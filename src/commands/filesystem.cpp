#include "commands/filesystem.h"

#include <filesystem>

#include "commands/documents.h"
#include "commands/file_io.h"
#include "commands/url_opener.h"

namespace kalverin {
namespace {

constexpr const char* kEmptyShowIndex = R"({"shows":[],"lastUpdate":0})";

Answer readShowIndex(const Args& args) {
  const TextRead read = readTextFile(args.text("indexPath"));
  if (read.missing) return Answer::value(kEmptyShowIndex);
  if (!read.ok()) return Answer::error("Failed to read show index: " + read.error);
  return Answer::value(read.content);
}

// With `expectedContent` only while the file still holds that text (a missing file holds the
// default index), so a change that another window made since the caller read the index is
// never written over.
Answer writeShowIndex(const Args& args) {
  const ExpectedContent expected{args.optionalText("expectedContent"), kEmptyShowIndex, kShowIndexChanged};
  const std::string error =
      writeDocumentIfUnchanged(args.text("indexPath"), args.text("content"), expected, "Failed to write show index");
  return error.empty() ? Answer::null() : Answer::error(error);
}

Answer readUserLibrary(const Args& args) {
  return Answer::value(documentReadResult(readTextFile(args.text("path")), "Failed to read library"));
}

// As the show index; a missing library holds the empty text.
Answer writeUserLibrary(const Args& args) {
  const ExpectedContent expected{args.optionalText("expectedContent"), "", kLibraryChanged};
  return Answer::value(documentWriteResult(
      writeDocumentIfUnchanged(args.text("path"), args.text("content"), expected, "Failed to write library")));
}

Answer checkFileExists(const Args& args) {
  std::error_code ignored;
  return Answer::value(Json{{"exists", std::filesystem::exists(args.text("path"), ignored)}});
}

Answer openExternalUrl(const Args& args) {
  const std::string& url = args.text("url");
  if (!isOpenableUrl(url))
    return Answer::error("Refused to open URL: only http, https, mailto and tel links are opened");
  const std::string error = startOpener(url);
  return error.empty() ? Answer::null() : Answer::error("Failed to open URL: " + error);
}

}  // namespace

CommandFamily filesystemCommands() {
  return {
      {"read_show_index", Runs::Worker, {{"indexPath", ArgKind::Path}}, readShowIndex},
      {"write_show_index",
       Runs::Worker,
       {{"indexPath", ArgKind::Path}, {"content", ArgKind::Text}, {"expectedContent", ArgKind::OptionalText}},
       writeShowIndex},
      {"read_user_library", Runs::Worker, {{"path", ArgKind::Path}}, readUserLibrary},
      {"write_user_library",
       Runs::Worker,
       {{"path", ArgKind::Path}, {"content", ArgKind::Text}, {"expectedContent", ArgKind::OptionalText}},
       writeUserLibrary},
      {"check_file_exists", Runs::Gui, {{"path", ArgKind::Path}}, checkFileExists},
      {"open_external_url", Runs::Gui, {{"url", ArgKind::Text}}, openExternalUrl},
  };
}

}  // namespace kalverin
