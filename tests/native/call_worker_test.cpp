#include "lib/call_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "lib/dispatcher.h"
#include "recording_reply.h"
#include "shell/plugin_router.h"

namespace kalverin {
namespace {

using Work = std::function<Answer()>;

// The answer as "value: JSON" or "error: text", once it has come.
std::string answered(const std::function<void(std::shared_ptr<Reply>)>& call) {
  auto reply = std::make_shared<RecordingReply>();
  call(reply);
  EXPECT_TRUE(reply->wait());
  if (reply->error) return "error: " + *reply->error;
  return "value: " + (reply->value ? reply->value->dump() : "<none>");
}

// Commands "now" and "file" of the table and operations "test.now" and "test.file" of the
// plug-ins, all doing `work`: on the GUI thread, or on the one file worker they share.
class BothPaths {
 public:
  explicit BothPaths(const Work& work)
      : dispatcher_({{"now", Runs::Gui, {}, [work](ArgValues&&) { return work(); }},
                     {"file", Runs::Worker, {}, [work](ArgValues&&) { return work(); }}},
                    DispatcherServices{.postToGui = [](std::function<void()> run) { run(); }}, &files_) {
    router_.addSync("test.now", [work](const OpCall&) { return work(); });
    router_.addOnFileThread("test.file", [work](const OpCall&) { return work(); });
  }

  std::string command(const std::string& name) {
    return answered([&](auto reply) { dispatcher_.dispatch(name, CallArgs(Json::object()), reply); });
  }
  std::string operation(const std::string& op) {
    return answered([&](auto reply) { router_.call("main", op, CallArgs(Json::object()), reply); });
  }

 private:
  CallWorker files_;
  Dispatcher dispatcher_;
  PluginRouter router_{GrantChecker({{"main", {{"test", {"now", "file"}}}}}), &files_};
};

TEST(CallWorker, CommandsAndOperationsAnswerByOneRule) {
  const struct {
    const char* what;
    Work work;
    std::string answer;  // "{name}": the command's or the operation's name
  } cases[] = {
      {"a value", [] { return Answer::value(Json{{"n", 1}}); }, R"(value: {"n":1})"},
      {"a failure the work words", [] { return Answer::error("Failed to read file /a: gone"); },
       "error: Failed to read file /a: gone"},
      {"a stray exception", []() -> Answer { throw std::runtime_error("boom"); }, "error: {name} failed: boom"},
  };
  for (const auto& c : cases) {
    BothPaths paths(c.work);
    const auto expected = [&](const std::string& name) {
      std::string text = c.answer;
      if (auto at = text.find("{name}"); at != std::string::npos) text.replace(at, 6, name);
      return text;
    };
    EXPECT_EQ(paths.command("now"), expected("now")) << c.what;
    EXPECT_EQ(paths.command("file"), expected("file")) << c.what;
    EXPECT_EQ(paths.operation("test.now"), expected("test.now")) << c.what;
    EXPECT_EQ(paths.operation("test.file"), expected("test.file")) << c.what;
  }
}

// A file command and a file operation given one after the other run in that order on one thread.
TEST(CallWorker, FileCommandsAndFileOperationsRunInArrivalOrderOnOneThread) {
  CallWorker files;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::mutex mutex;
  std::vector<std::string> order;
  const auto note = [&](const std::string& what) {
    std::lock_guard lock(mutex);
    order.push_back(what);
  };
  Dispatcher dispatcher({{"slow_write", Runs::Worker, {},
                          [&](ArgValues&&) {
                            released.wait();
                            note("command");
                            return Answer::null();
                          }}},
                        DispatcherServices{.postToGui = [](std::function<void()> run) { run(); }}, &files);
  PluginRouter router(GrantChecker({{"main", {{"fs", {"read_text_file"}}}}}), &files);
  router.addOnFileThread("fs.read_text_file", [&](const OpCall&) {
    note("operation");
    return Answer::value("text");
  });

  auto command = std::make_shared<RecordingReply>();
  auto operation = std::make_shared<RecordingReply>();
  dispatcher.dispatch("slow_write", CallArgs(Json::object()), command);
  router.call("main", "fs.read_text_file", CallArgs(Json::object()), operation);
  // Time enough for an operation on a thread of its own to run first.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  release.set_value();
  ASSERT_TRUE(command->wait());
  ASSERT_TRUE(operation->wait());
  EXPECT_EQ(order, (std::vector<std::string>{"command", "operation"}));
}

}  // namespace
}  // namespace kalverin
