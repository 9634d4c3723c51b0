/*
 * Forks a child that mounts a small tmpfs, runs the work there and sends its text back through a
 * pipe. The first byte tells the outcome: "=" before the work's text, "!" before the reason for a
 * failed mount.
 */
#include "small_file_system.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace kalverin::testing {
namespace {

void writeFile(const char* path, const std::string& text) { std::ofstream(path) << text; }

// A mount namespace of its own: as root directly, otherwise inside a user namespace of its own.
bool ownMountNamespace() {
  if (::unshare(CLONE_NEWNS) == 0) return true;
  // Both ids are read before unshare, because in a new user namespace they have no mapping yet.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  // The kernel lets an unprivileged process write gid_map only after setgroups is denied.
  writeFile("/proc/self/setgroups", "deny");
  // Maps one id: user 1000 gives "0 1000 1", which makes it root inside the namespace.
  writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
  writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  return true;
}

void sendAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace

std::variant<std::string, MountRefused> inSmallFileSystem(const std::filesystem::path& folder, std::size_t bytes,
                                                          const std::function<std::string()>& work) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return MountRefused{std::strerror(errno)};
  const pid_t child = ::fork();
  if (child < 0) return MountRefused{std::strerror(errno)};
  if (child == 0) {
    ::close(pipe[0]);
    const std::string options = "size=" + std::to_string(bytes);
    // Making the mounts private first keeps the tmpfs from spreading back to the parent's
    // namespace.
    if (!ownMountNamespace() || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      sendAll(pipe[1], std::string("!") + std::strerror(errno));
      ::_exit(2);
    }
    sendAll(pipe[1], "=" + work());
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string text;
  char chunk[4096];
  // Reads to the end before waiting, since a child with more text than the pipe holds would
  // otherwise block forever.
  for (ssize_t got; (got = ::read(pipe[0], chunk, sizeof chunk)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Even an empty result arrives as "=", so no text at all means the child died early.
  if (text.empty() || !WIFEXITED(status)) return MountRefused{"the child ended without an answer"};
  if (text[0] == '!') return MountRefused{text.substr(1)};
  return text.substr(1);
}

}  // namespace kalverin::testing
