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

Answer writeShowIndex(const Args& args) {
  const std::string error = writeDocument(args.text("indexPath"), args.text("content"), "Failed to write show index");
  return error.empty() ? Answer::null() : Answer::error(error);
}

Answer readUserLibrary(const Args& args) {
  return Answer::value(documentReadResult(readTextFile(args.text("path")), "Failed to read library"));
}

Answer writeUserLibrary(const Args& args) {
  return Answer::value(
      documentWriteResult(writeDocument(args.text("path"), args.text("content"), "Failed to write library")));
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
      {"read_show_index", Runs::Worker, {{"indexPath", ArgKind::Text}}, readShowIndex},
      {"write_show_index", Runs::Worker, {{"indexPath", ArgKind::Text}, {"content", ArgKind::Text}}, writeShowIndex},
      {"read_user_library", Runs::Worker, {{"path", ArgKind::Text}}, readUserLibrary},
      {"write_user_library", Runs::Worker, {{"path", ArgKind::Text}, {"content", ArgKind::Text}}, writeUserLibrary},
      {"check_file_exists", Runs::Gui, {{"path", ArgKind::Text}}, checkFileExists},
      {"open_external_url", Runs::Gui, {{"url", ArgKind::Text}}, openExternalUrl},
  };
}

}  // namespace kalverin
