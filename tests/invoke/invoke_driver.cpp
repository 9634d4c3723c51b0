#include "invoke_driver.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <iostream>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "answer_output.h"
#include "commands/gdtf_session.h"
#include "json/strict_reader.h"
#include "lib/dispatcher.h"

namespace kalverin {

namespace {

constexpr int kUsageError = 2;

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
// kept as the page receives it: its text, written once by the command, and its bytes.
class DriverReply : public Reply {
 public:
  void complete(const Answer& answer) override {
    if (!answer.ok()) {
      Reply::complete(answer);
      return;
    }
    answer_ = answer.isWritten() ? answer : answer.written();
    done_ = true;
  }
  void resolve(const Json& value) override {
    answer_ = Answer::serialized(jsonText(value));
    done_ = true;
  }
  void reject(const std::string& text) override {
    error_ = text;
    done_ = true;
  }

  bool done() const { return done_; }
  bool ok() const { return answer_.has_value(); }
  const std::string& error() const { return error_; }
  const Answer& answer() const { return *answer_; }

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
    std::cerr << jsonText(message) << std::endl;
  }
};

class DriverAppHandle : public AppHandle {
 public:
  explicit DriverAppHandle(std::optional<std::string> pickedFolder) : pickedFolder_(std::move(pickedFolder)) {}
  std::filesystem::path resourceDir() const override { return KALVERIN_SOURCE_RESOURCES_DIR; }
  Result<std::optional<std::string>> pickFolder() override { return pickedFolder_; }

 private:
  std::optional<std::string> pickedFolder_;
};

struct Options {
  bool session = false;
  std::optional<std::string> gdtfShareUrl;
  std::optional<std::string> pickFolder;
  std::optional<std::string> bytesFolder;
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
    } else if (auto bytes = flagValue(arg, "--bytes-folder=")) {
      options.bytesFolder = bytes;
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
                    }),
        output_(options.bytesFolder) {}

  // Dispatches one call with its arguments' text, as the page sends it, and waits for its
  // answer, however the command runs; the dispatcher reads the text as it reads the page's.
  std::shared_ptr<DriverReply> call(const std::string& name, std::string_view argsText) {
    auto reply = std::make_shared<DriverReply>();
    const bool blank = argsText.find_first_not_of(" \t\r\n") == std::string_view::npos;
    dispatcher_.dispatch(name, CallArgs::text(blank ? std::string("{}") : std::string(argsText), std::nullopt), reply);
    queue_.runUntil([&] { return reply->done(); });
    return reply;
  }

  void write(const Answer& answer) { output_.write(answer); }

 private:
  MainQueue queue_;
  DriverAppHandle app_;
  Dispatcher dispatcher_;
  AnswerOutput output_;
};

int runOne(Driver& driver, const Options& options) {
  std::string text;
  if (options.positional.size() == 2) {
    text = options.positional[1];
  } else {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  const auto reply = driver.call(options.positional[0], text);
  if (!reply->ok()) {
    std::cerr << reply->error() << std::endl;
    return 1;
  }
  driver.write(reply->answer());
  std::cout << std::endl;
  return 0;
}

void writeError(const std::string& text) { std::cout << jsonText({{"error", text}}) << std::endl; }

// A request line: {"cmd": NAME, "args": {...}}, the arguments' text left as written. Its own
// object is read by the strict reader; the arguments by the dispatcher, as the page's are,
// so their nesting is held to the program's limit and refused with the program's text.
struct Request {
  std::string cmd;
  std::string_view args;
};

constexpr json::ReaderRules kRequestRules{std::numeric_limits<std::size_t>::max(), "lone leading surrogate in hex escape"};

std::optional<Request> readRequestObject(json::StrictReader& in) {
  std::optional<std::string> cmd;
  Request request;
  in.beginObject("a request");
  while (const auto key = in.nextKey()) {
    if (*key == "cmd") cmd = in.readString();
    else if (*key == "args") request.args = in.skipValueText();
    else in.skipValue();
  }
  if (!cmd) return std::nullopt;
  request.cmd = std::move(*cmd);
  return request;
}

// One request line answered by {"ok": the answer} or {"error": its text}.
void answerLine(Driver& driver, const std::string& line) {
  const auto read = json::readWhole(line, kRequestRules, readRequestObject);
  if (!read) return writeError("Malformed request: " + read.failure().detail);
  const std::optional<Request>& request = *read;
  if (!request) return writeError("Malformed request: expected {\"cmd\": NAME, \"args\": {...}}");
  const auto reply = driver.call(request->cmd, request->args);
  if (!reply->ok()) return writeError(reply->error());
  std::cout << "{\"ok\":";
  driver.write(reply->answer());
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
    std::cerr << "usage: kalverin-invoke [--gdtf-share-url=URL] [--pick-folder=PATH] [--bytes-folder=PATH] COMMAND [JSON]\n"
                 "       kalverin-invoke [--gdtf-share-url=URL] [--pick-folder=PATH] [--bytes-folder=PATH] --session"
              << std::endl;
    return kUsageError;
  }
  Driver driver(std::move(commands), *options);
  try {
    return options->session ? runSession(driver) : runOne(driver, *options);
  } catch (const std::exception& e) {
    // An answer that cannot be written out, such as bytes into a folder that is not there.
    std::cout.flush();
    std::cerr << "kalverin-invoke: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace kalverin
