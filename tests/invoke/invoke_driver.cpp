#include "invoke_driver.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

#include "commands/gdtf_session.h"
#include "lib/dispatcher.h"

namespace kalverin {

namespace {

constexpr int kUsageError = 2;

std::string dumped(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The driver's stand-in for the GUI main loop: posted functions run on the main thread.
class MainQueue {
 public:
  void post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

  // Runs posted functions until `done` holds.
  void runUntil(const std::function<bool()>& done) {
    while (!done()) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return !tasks_.empty(); });
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
};

// Completed on the main thread only, inside the call or from a posted function. An answer is
// kept as the text the page receives, written once by the command; only an answer with bytes,
// which reach the page beside its text, becomes one tree with the bytes as numbers.
class DriverReply : public Reply {
 public:
  void complete(const Answer& answer) override {
    if (!answer.ok() || answer.bytes()) {
      Reply::complete(answer);
      return;
    }
    answer_ = answer.isWritten() ? answer : answer.written();
    done_ = true;
  }
  void resolve(const Json& value) override {
    answer_ = Answer::serialized(dumped(value));
    done_ = true;
  }
  void reject(const std::string& text) override {
    error_ = text;
    done_ = true;
  }

  bool done() const { return done_; }
  bool ok() const { return answer_.has_value(); }
  const std::string& error() const { return error_; }

  // The answer's text on standard output, a long one straight from its memory file, which
  // the kernel copies as it would hand it to the page: the driver maps none of it.
  void writeAnswer() const {
    const auto& file = answer_->textFile();
    if (!file) {
      std::cout << answer_->text();
      return;
    }
    std::cout.flush();
    if (const auto error = file->writeTo(STDOUT_FILENO))
      std::cerr << "kalverin-invoke: the answer could not be written: " << error.message() << std::endl;
  }

 private:
  bool done_ = false;
  std::optional<Answer> answer_;
  std::string error_;
};

// Progress messages go to standard error, one JSON object a line.
class StderrChannel : public ProgressChannel {
 public:
  void send(const Json& message) override {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::cerr << dumped(message) << std::endl;
  }
};

class DriverAppHandle : public AppHandle {
 public:
  explicit DriverAppHandle(std::optional<std::string> pickedFolder) : pickedFolder_(std::move(pickedFolder)) {}
  std::filesystem::path resourceDir() const override { return KALVERIN_SOURCE_RESOURCES_DIR; }
  std::optional<std::string> pickFolder() override { return pickedFolder_; }

 private:
  std::optional<std::string> pickedFolder_;
};

struct Options {
  bool session = false;
  std::optional<std::string> gdtfShareUrl;
  std::optional<std::string> pickFolder;
  std::vector<std::string> positional;
};

std::optional<std::string> flagValue(std::string_view arg, std::string_view flag) {
  if (arg.substr(0, flag.size()) != flag) return std::nullopt;
  return std::string(arg.substr(flag.size()));
}

std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--session") {
      options.session = true;
    } else if (auto url = flagValue(arg, "--gdtf-share-url=")) {
      options.gdtfShareUrl = url;
    } else if (auto folder = flagValue(arg, "--pick-folder=")) {
      options.pickFolder = folder;
    } else if (arg.substr(0, 2) == "--") {
      return std::nullopt;
    } else {
      options.positional.emplace_back(arg);
    }
  }
  const std::size_t allowed = options.session ? 0 : 2;
  if (options.positional.size() > allowed || (!options.session && options.positional.empty())) return std::nullopt;
  return options;
}

class Driver {
 public:
  Driver(CommandFamily commands, const Options& options)
      : app_(options.pickFolder),
        dispatcher_(std::move(commands),
                    DispatcherServices{
                        .postToGui = [this](std::function<void()> task) { queue_.post(std::move(task)); },
                        .openChannel = [](std::uint64_t) { return std::make_shared<StderrChannel>(); },
                        .app = &app_,
                        .session = options.gdtfShareUrl ? std::make_shared<GdtfSession>(*options.gdtfShareUrl)
                                                        : std::make_shared<GdtfSession>(),
                    }) {}

  // Dispatches one call and waits for its answer, however the command runs.
  std::shared_ptr<DriverReply> call(const std::string& name, const Json& args) {
    auto reply = std::make_shared<DriverReply>();
    dispatcher_.dispatch(name, CallArgs(args), reply);
    queue_.runUntil([&] { return reply->done(); });
    return reply;
  }

 private:
  MainQueue queue_;
  DriverAppHandle app_;
  Dispatcher dispatcher_;
};

int runOne(Driver& driver, const Options& options) {
  std::string text;
  if (options.positional.size() == 2) {
    text = options.positional[1];
  } else {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  Json args = Json::object();
  if (text.find_first_not_of(" \t\r\n") != std::string::npos) {
    try {
      args = Json::parse(text);
    } catch (const Json::parse_error& error) {
      std::cerr << "kalverin-invoke: the arguments are not JSON: " << error.what() << std::endl;
      return kUsageError;
    }
  }
  const auto reply = driver.call(options.positional[0], args);
  if (!reply->ok()) {
    std::cerr << reply->error() << std::endl;
    return 1;
  }
  reply->writeAnswer();
  std::cout << std::endl;
  return 0;
}

void writeError(const std::string& text) { std::cout << dumped({{"error", text}}) << std::endl; }

// One request line answered by {"ok": the answer's text} or {"error": its text}.
void answerLine(Driver& driver, const std::string& line) {
  Json request;
  try {
    request = Json::parse(line);
  } catch (const Json::parse_error& error) {
    return writeError(std::string("Malformed request: ") + error.what());
  }
  if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
    return writeError("Malformed request: expected {\"cmd\": NAME, \"args\": {...}}");
  }
  const auto reply = driver.call(request["cmd"].get<std::string>(), request.value("args", Json::object()));
  if (!reply->ok()) return writeError(reply->error());
  std::cout << "{\"ok\":";
  reply->writeAnswer();
  std::cout << "}" << std::endl;
}

int runSession(Driver& driver) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    answerLine(driver, line);
  }
  return 0;
}

}  // namespace

int runInvoke(int argc, char** argv, CommandFamily commands) {
  const auto options = parseOptions(argc, argv);
  if (!options) {
    std::cerr << "usage: kalverin-invoke [--gdtf-share-url=URL] [--pick-folder=PATH] COMMAND [JSON]\n"
                 "       kalverin-invoke [--gdtf-share-url=URL] [--pick-folder=PATH] --session"
              << std::endl;
    return kUsageError;
  }
  Driver driver(std::move(commands), *options);
  return options->session ? runSession(driver) : runOne(driver, *options);
}

}  // namespace kalverin
