#include "commands/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "commands/utf8.h"
#include "text/percent_decode.h"

extern char** environ;

namespace kalverin {
namespace {

std::optional<std::filesystem::path> findOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;
    const auto candidate = std::filesystem::path(folder) / program;
    std::error_code ignored;
    if (std::filesystem::is_regular_file(candidate, ignored) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

// A mail link's query may only fill the subject, the copies and the body: no attachment or
// other header that a mail program would act on.
bool mailQueryAllowed(std::string_view rest) {
  const auto question = rest.find('?');
  if (question == std::string_view::npos) return true;
  std::string_view query = rest.substr(question + 1);
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view field = query.substr(0, amp);
    const auto name = text::percentDecode(field.substr(0, field.find('=')));
    if (!name) return false;
    const std::string lower = asciiLower(*name);
    if (!field.empty() && lower != "subject" && lower != "cc" && lower != "body") return false;
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return true;
}

}  // namespace

bool isOpenableUrl(const std::string& url) {
  if (!isValidUtf8(url) || holdsControlOrWhiteSpace(url)) return false;
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  const std::string scheme = asciiLower(url.substr(0, colon));
  const std::string_view rest = std::string_view(url).substr(colon + 1);
  if (scheme == "mailto") return mailQueryAllowed(rest);
  if (scheme == "tel") return true;
  if (scheme != "http" && scheme != "https") return false;
  return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
}

std::string startOpener(const std::string& url) {
  const auto opener = findOnPath("xdg-open");
  if (!opener) return "xdg-open was not found on PATH";
  std::string program = opener->string();
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (const int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ))
    return std::strerror(error);
  // Not waited for by the caller; a detached reaper keeps it from lingering as a zombie.
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace kalverin
