#include "commands/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "commands/utf8.h"
#include "text/percent_decode.h"
#include "text/system_failure.h"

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

// What may start a field of a mail link.
constexpr std::string_view kMailFieldStarts = "?&;\r\n";

// Whether every field of a mail link is one that only fills the mail: the subject, the copies
// or the body, not an attachment or another header that a mail program would act on. Fields
// are read as a mail program may read them: after "?", "&", ";" or a line break, once the
// link is percent-decoded, so no encoded or unusual separator hides one.
bool mailFieldsAllowed(std::string_view link) {
  const auto decoded = text::percentDecode(link);
  if (!decoded) return false;
  // The addresses come first.
  std::string_view rest = *decoded;
  for (auto start = rest.find_first_of(kMailFieldStarts); start != std::string_view::npos;
       start = rest.find_first_of(kMailFieldStarts)) {
    rest.remove_prefix(start + 1);
    const auto field = rest.substr(0, rest.find_first_of(kMailFieldStarts));
    const std::string name = asciiLower(field.substr(0, field.find('=')));
    if (!field.empty() && name != "subject" && name != "cc" && name != "body") return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> urlScheme(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
    return std::nullopt;
  const auto scheme = url.substr(0, colon);
  const bool valid = std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
  return valid ? std::optional(asciiLower(scheme)) : std::nullopt;
}

bool isOpenableUrl(const std::string& url) {
  if (!isValidUtf8(url) || holdsControlOrWhiteSpace(url)) return false;
  const auto scheme = urlScheme(url);
  if (!scheme) return false;
  const std::string_view rest = std::string_view(url).substr(scheme->size() + 1);
  if (*scheme == "mailto") return mailFieldsAllowed(rest);
  if (*scheme == "tel") return true;
  if (*scheme != "http" && *scheme != "https") return false;
  return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
}

Result<void> startOpener(const std::string& url) {
  const auto opener = findOnPath("xdg-open");
  if (!opener) return Failure{"xdg-open was not found on PATH"};
  std::string program = opener->string();
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (const int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ))
    return systemFailure(error);
  // Not waited for by the caller; a detached reaper keeps it from lingering as a zombie.
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace kalverin
