/*
 * Wires the program together and ends the process with the GUI loop's code. The shell comes first,
 * because the startup hook, the application handle and the dispatcher are all attached to it. The
 * context is then built on a separate thread that is joined before the loop starts.
 */
#include "lib/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "commands/gdtf_session.h"
#include "commands/registry.h"
#include "lib/context.h"
#include "lib/identity.h"
#include "lib/startup_hook.h"
#include "shell/app_handle.h"
#include "shell/main_loop.h"

namespace kalverin {

namespace {

constexpr size_t kContextStackSize = 8 * 1024 * 1024;
// The one window of the configuration; its page makes every command call.
constexpr const char* kMainWindow = "main";

// Carries the result from the building thread to its creator; still empty after the join, it means
// that building failed or threw.
struct ContextJob {
  std::optional<ShellContext> context;
};

// Builds the context on a thread of its own with an 8 MiB stack; exits with 101 when it fails.
ShellContext buildContextOnThread() {
  ContextJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStackSize);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        auto* job = static_cast<ContextJob*>(data);
        // An exception leaving a thread's start function would terminate the process, so it is
        // turned into an empty context and reported after the join.
        try {
          Result<ShellContext> context = generateContext();
          if (context) job->context = std::move(*context);
          else std::fprintf(stderr, "%s\n", context.failure().detail.c_str());
        } catch (...) {
          job->context.reset();
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  // pthread_create returns its error number instead of setting errno, hence strerror on the
  // returned value.
  if (created != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(created));
    std::abort();
  }
  // The job is a local of this function, so the thread must have finished with it before it is
  // read or goes out of scope.
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "the generated shell context aborted during its creation\n");
    std::exit(101);
  }
  return std::move(*job.context);
}

}  // namespace

void run(int argc, char** argv, std::shared_ptr<GdtfSession> session) {
  Shell shell(argc, argv, identity::kIdentifier);
  shell.manage(session);
  shell.setStartupHook(startupHook);
  ShellAppHandle app([&shell] { return shell.window(kMainWindow); }, shell.scriptedDialogAnswers(),
                     [&shell](const std::filesystem::path& root) { shell.useDataFolder(root); });
  shell.setDispatcher(std::make_unique<Dispatcher>(
      allCommands(), DispatcherServices{
                         .postToGui = onMainLoop,
                         .openChannel = [&shell](std::uint64_t id) { return shell.pageChannel(kMainWindow, id); },
                         .app = &app,
                         .session = session,
                     },
      &shell.fileJobs()));
  // std::exit does not unwind the stack: shell and app are not destroyed here, so the references
  // and the pointer handed out above stay valid to the end.
  std::exit(shell.run(buildContextOnThread()));
}

void run(int argc, char** argv) { run(argc, argv, std::make_shared<GdtfSession>()); }

}  // namespace kalverin
