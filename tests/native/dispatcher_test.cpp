/*
 * Drives the dispatcher from call to answer with a GUI loop that the test turns by hand. The
 * fixture builds a Dispatcher around the test's commands and gives it a posting queue, a channel
 * opener, an app handle and a session. Runs::Gui commands answer inside the call; for Worker, Task
 * and Archive commands the test first waits for the posted functions with waitFor, then runs them
 * with runAll, and after that reads the recorded reply. Covered are argument decoding and its
 * rejection texts, command lookup, the thread a command runs on, the form of its answer, and which
 * commands may overlap.
 */
#include "lib/dispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "commands/gdtf_session.h"

namespace kalverin {
namespace {

// Holds what the dispatcher answered; completed from whichever thread runs the posted function.
class RecordingReply : public Reply {
 public:
  // Notes the form of the answer before the base class turns it into a resolve or reject, so once
  // done() is true the three flags are already set.
  void complete(const Answer& answer) override {
    {
      // The lock ends with this block because record() takes the same mutex further down the base
      // call; std::mutex is not recursive, so holding it across that call would deadlock.
      std::lock_guard lock(mutex_);
      written_ = answer.isSerialized();
      bytes_ = answer.bytes().has_value();
      inFile_ = answer.textFile().has_value();
    }
    Reply::complete(answer);
  }
  // An answer clears the error and a rejection clears the value, so a test can tell the two apart
  // by whether value() is set.
  void resolve(const Json& value) override { record(value, ""); }
  void reject(const std::string& text) override { record(std::nullopt, text); }

  bool done() const {
    std::lock_guard lock(mutex_);
    return answers_ > 0;
  }
  int answers() const {
    std::lock_guard lock(mutex_);
    return answers_;
  }
  std::optional<Json> value() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  std::string error() const {
    std::lock_guard lock(mutex_);
    return error_;
  }
  // Whether the answer came already written as text, and with bytes beside it.
  bool written() const {
    std::lock_guard lock(mutex_);
    return written_;
  }
  bool hadBytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
  }
  bool textInFile() const {
    std::lock_guard lock(mutex_);
    return inFile_;
  }

 private:
  // Counts the answers as well as keeping the last one: a second answer would overwrite the first
  // unnoticed if a test looked at the value alone.
  void record(std::optional<Json> value, std::string error) {
    std::lock_guard lock(mutex_);
    ++answers_;
    value_ = std::move(value);
    error_ = std::move(error);
  }

  mutable std::mutex mutex_;
  int answers_ = 0;
  // Empty for a rejection and before an answer has come. A command that answers null leaves
  // Json(nullptr) here, which is a set value and not the same as an empty one.
  std::optional<Json> value_;
  std::string error_;
  bool written_ = false;
  bool bytes_ = false;
  bool inFile_ = false;
};

// The test's GUI loop: posted functions wait until the test runs them.
class PostQueue {
 public:
  // May be called from a command's thread. The lock is released before the notify, so a woken
  // waiter doesn't run straight into a held mutex.
  void post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
  }

  // Waits (bounded, so a fault fails instead of hanging) for `count` posted functions.
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate is checked before the first wait too, so functions posted earlier count. It
    // looks at what is queued now, not at a running total: after runAll() the queue is empty and
    // waitFor(1) waits for a new post. On timeout the result is false.
    return posted_.wait_for(lock, std::chrono::seconds(10), [&] { return tasks_.size() >= count; });
  }

  std::size_t pending() {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }

  // Runs the queued functions on the calling thread, which thereby plays the GUI thread.
  void runAll() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      // Takes the whole queue out under the lock and runs it without the lock. A task could
      // therefore post again without deadlocking; what it posts stays queued for the next
      // runAll().
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

// Keeps the messages in the order they were sent. The list has no lock: tests whose command runs
// on another thread read it after waitFor() and runAll(), and the queue's mutex puts the sends
// before that read.
class RecordingChannel : public ProgressChannel {
 public:
  explicit RecordingChannel(std::uint64_t id) : id(id) {}
  void send(const Json& message) override { messages.push_back(message); }
  std::uint64_t id;
  std::vector<Json> messages;
};

// Gives fixed answers, so a test can recognise by "/resources" that the command received this very
// handle.
class FakeApp : public AppHandle {
 public:
  std::filesystem::path resourceDir() const override { return "/resources"; }
  Result<std::optional<std::string>> pickFolder() override { return std::optional<std::string>("/picked"); }
};

// Owns what the dispatchers use. The services capture the fixture by pointer and refer to its
// members, so a dispatcher must not outlive it; the tests keep theirs as local variables, which
// end first.
class DispatcherTest : public ::testing::Test {
 protected:
  // Returns the dispatcher as a temporary built directly in the caller's variable, so the type
  // need not be movable for this to compile.
  Dispatcher make(CommandFamily commands) {
    return Dispatcher(std::move(commands),
                      DispatcherServices{
                          .postToGui = [this](std::function<void()> task) { queue.post(std::move(task)); },
                          .openChannel =
                              [this](std::uint64_t id) {
                                // The same channel is kept here and handed to the command, so its
                                // messages can be read after the command has ended.
                                channels.push_back(std::make_shared<RecordingChannel>(id));
                                return channels.back();
                              },
                          .app = &app,
                          .session = session,
                      });
  }

  // The reply is shared between the test and the dispatcher, because an answer may arrive long
  // after dispatch() has returned.
  std::shared_ptr<RecordingReply> callWith(Dispatcher& dispatcher, const std::string& name, CallArgs args) {
    auto reply = std::make_shared<RecordingReply>();
    dispatcher.dispatch(name, std::move(args), reply);
    return reply;
  }
  // Passes an already parsed value. Tests about reading argument text use callWith() with
  // CallArgs::text instead.
  std::shared_ptr<RecordingReply> call(Dispatcher& dispatcher, const std::string& name, const Json& args) {
    return callWith(dispatcher, name, CallArgs(args));
  }

  PostQueue queue;
  FakeApp app;
  // The tests here don't send requests through it; they pass it to commands and read its base URL
  // back.
  std::shared_ptr<GdtfSession> session = std::make_shared<GdtfSession>("http://127.0.0.1:1");
  std::vector<std::shared_ptr<RecordingChannel>> channels;
};

// Builds a command that ignores its arguments and gives the same answer on each call, for tests
// that look at lookup or registration and not at the handler.
CommandSpec answering(std::string name, Runs runs, std::vector<ArgSpec> args, Json answer = "done") {
  return {std::move(name), runs, std::move(args), [answer](ArgValues&&) { return Answer::value(answer); }};
}

Json numbers(std::string_view bytes) {
  Json list = Json::array();
  // The cast keeps bytes above 127 positive where char is signed: FF is listed as 255 and not as
  // -1.
  for (const char byte : bytes) list.push_back(static_cast<unsigned char>(byte));
  return list;
}

// A record decoder that can fail. Its text follows the dispatcher's prefix, as in "invalid args
// `filesToEmbed` for command `fake`: entry without archiveName". A value that isn't an object
// fails with the same text.
Result<void> refuseNamelessEntries(const Json& value) {
  if (!value.is_object() || !value.contains("archiveName")) return Failure{"entry without archiveName"};
  return {};
}

// Each row declares the arguments of a command named fake, sends one payload and gives the exact
// rejection, or nullptr if the command should run. The texts are compared whole, so a change of
// wording in the decoder has to be made here as well.
TEST_F(DispatcherTest, DecodesInOrderAndRejectsTheFirstBadArgumentWithItsText) {
  // The rows sit on both sides of a limit where there is one. For U32, 4294967295 passes and
  // 4294967296 is refused; 1e3 passes because its value is whole, while 1.5 doesn't. For byte
  // lists, [0, 255] passes and [0, 256] is refused at index 1, the position of the offending
  // element counted from zero. Keys that the command doesn't declare are ignored, and a payload
  // that isn't an object is refused only once an argument needs a key from it: [1, 2] passes for a
  // command that takes just the app and the session.
  const struct {
    std::vector<ArgSpec> args;
    const char* payload;
    const char* rejection;  // nullptr: accepted
  } cases[] = {
      // Missing and ill-typed texts; the first failing argument decides, later ones are not looked at.
      {{{"indexPath", ArgKind::Text}}, R"({})",
       "invalid args `indexPath` for command `fake`: command fake missing required key indexPath"},
      {{{"sourcePath", ArgKind::Text}, {"dataDir", ArgKind::Text}}, R"({"sourcePath": 1, "dataDir": 2})",
       "invalid args `sourcePath` for command `fake`: invalid type: number, expected a string"},
      {{{"sourcePath", ArgKind::Text}, {"dataDir", ArgKind::Text}}, R"({"sourcePath": "a"})",
       "invalid args `dataDir` for command `fake`: command fake missing required key dataDir"},
      {{{"path", ArgKind::Text}}, R"({"path": "a", "unknown": 5})", nullptr},
      // Arguments that are not a JSON object.
      {{{"path", ArgKind::Text}}, R"(["a"])",
       "invalid args `path` for command `fake`: command fake expected a value for key path but the IPC call used a "
       "bytes payload"},
      {{{"path", ArgKind::OptionalText}}, R"("a")",
       "invalid args `path` for command `fake`: command fake expected a value for key path but the IPC call used a "
       "bytes payload"},
      {{{"", ArgKind::App}, {"", ArgKind::GdtfSession}}, R"([1, 2])", nullptr},
      // Optional texts: absent, null or a string.
      {{{"filePath", ArgKind::Text}, {"gdtfOutputDir", ArgKind::OptionalText}}, R"({"filePath": "a"})", nullptr},
      {{{"gdtfOutputDir", ArgKind::OptionalText}}, R"({"gdtfOutputDir": null})", nullptr},
      {{{"gdtfOutputDir", ArgKind::OptionalText}}, R"({"gdtfOutputDir": "/out"})", nullptr},
      {{{"gdtfOutputDir", ArgKind::OptionalText}}, R"({"gdtfOutputDir": 3})",
       "invalid args `gdtfOutputDir` for command `fake`: invalid type: number, expected a string or null"},
      // Paths: texts without NUL characters; an optional path may be absent or null.
      {{{"path", ArgKind::Path}}, R"({"path": "/home/u/a b.json"})", nullptr},
      {{{"path", ArgKind::Path}}, R"({"path": "/home/u/a\u0000/b.json"})",
       "invalid args `path` for command `fake`: invalid value: \"/home/u/a\\u0000/b.json\", expected a path without "
       "NUL characters"},
      {{{"path", ArgKind::Path}}, R"({"path": 1})",
       "invalid args `path` for command `fake`: invalid type: number, expected a string"},
      {{{"outputPath", ArgKind::OptionalPath}}, R"({})", nullptr},
      {{{"outputPath", ArgKind::OptionalPath}}, R"({"outputPath": null})", nullptr},
      {{{"outputPath", ArgKind::OptionalPath}}, R"({"outputPath": "\u0000"})",
       "invalid args `outputPath` for command `fake`: invalid value: \"\\u0000\", expected a path without NUL "
       "characters"},
      // Lists of texts.
      {{{"specs", ArgKind::TextList}}, R"({"specs": []})", nullptr},
      {{{"specs", ArgKind::TextList}}, R"({"specs": "a.gdtf"})",
       "invalid args `specs` for command `fake`: invalid type: string, expected a list of strings"},
      {{{"specs", ArgKind::TextList}}, R"({"specs": ["a", 2]})",
       "invalid args `specs` for command `fake`: invalid type at index 1: number, expected a string"},
      // Byte lists.
      {{{"data", ArgKind::Bytes}}, R"({"data": [0, 255]})", nullptr},
      {{{"data", ArgKind::Bytes}}, R"({"data": [0, 256]})",
       "invalid args `data` for command `fake`: invalid value at index 1: 256, expected an integer from 0 to 255"},
      {{{"data", ArgKind::Bytes}}, R"({"data": [-1]})",
       "invalid args `data` for command `fake`: invalid value at index 0: -1, expected an integer from 0 to 255"},
      {{{"data", ArgKind::Bytes}}, R"({"data": [1.5]})",
       "invalid args `data` for command `fake`: invalid value at index 0: 1.5, expected an integer from 0 to 255"},
      {{{"data", ArgKind::Bytes}}, R"({"data": ["1"]})",
       "invalid args `data` for command `fake`: invalid type at index 0: string, expected an integer from 0 to 255"},
      {{{"data", ArgKind::Bytes}}, R"({"data": {"0": 1}})",
       "invalid args `data` for command `fake`: invalid type: object, expected a list of integers from 0 to 255"},
      // Unsigned 32-bit integers.
      {{{"rid", ArgKind::U32}}, R"({"rid": 0})", nullptr},
      {{{"rid", ArgKind::U32}}, R"({"rid": 4294967295})", nullptr},
      {{{"rid", ArgKind::U32}}, R"({"rid": 1e3})", nullptr},
      {{{"rid", ArgKind::U32}}, R"({"rid": 4294967296})",
       "invalid args `rid` for command `fake`: invalid value: 4294967296, expected an integer from 0 to 4294967295"},
      {{{"rid", ArgKind::U32}}, R"({"rid": -1})",
       "invalid args `rid` for command `fake`: invalid value: -1, expected an integer from 0 to 4294967295"},
      {{{"rid", ArgKind::U32}}, R"({"rid": 1.5})",
       "invalid args `rid` for command `fake`: invalid value: 1.5, expected an integer from 0 to 4294967295"},
      {{{"rid", ArgKind::U32}}, R"({"rid": "7"})",
       "invalid args `rid` for command `fake`: invalid type: string, expected an integer from 0 to 4294967295"},
      {{{"rid", ArgKind::U32}, {"outputPath", ArgKind::OptionalText}}, R"({"rid": 7, "outputPath": false})",
       "invalid args `outputPath` for command `fake`: invalid type: boolean, expected a string or null"},
      // Records checked by the command's own decoder.
      {{{"filesToEmbed", ArgKind::Record, refuseNamelessEntries}}, R"({"filesToEmbed": {"archiveName": "a"}})",
       nullptr},
      {{{"filesToEmbed", ArgKind::Record, refuseNamelessEntries}}, R"({"filesToEmbed": {}})",
       "invalid args `filesToEmbed` for command `fake`: entry without archiveName"},
      // Message channels.
      {{{"onProgress", ArgKind::Channel}}, R"({"onProgress": {"__channel": 3}})", nullptr},
      {{{"onProgress", ArgKind::Channel}}, R"({})",
       "invalid args `onProgress` for command `fake`: command fake missing required key onProgress"},
      {{{"onProgress", ArgKind::Channel}}, R"({"onProgress": 3})",
       "invalid args `onProgress` for command `fake`: invalid type: number, expected a message channel"},
      {{{"onProgress", ArgKind::Channel}}, R"({"onProgress": {"__channel": "3"}})",
       "invalid args `onProgress` for command `fake`: invalid type: object, expected a message channel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    // Set by the handler, so a rejected row also proves that the command was not entered with
    // partly decoded arguments.
    bool ran = false;
    auto dispatcher = make({{"fake", Runs::Gui, c.args, [&](ArgValues&&) {
                               ran = true;
                               return Answer::null();
                             }}});
    const auto reply = call(dispatcher, "fake", Json::parse(c.payload));
    // A Runs::Gui command has answered by the time call() returns, so the queue needs no turning
    // here. The assertion stops the test before an unanswered reply is read.
    ASSERT_TRUE(reply->done());
    if (c.rejection) {
      EXPECT_FALSE(reply->value());
      EXPECT_EQ(reply->error(), c.rejection);
      EXPECT_FALSE(ran);
    } else {
      // The handler answers null, which is recorded as a set value. Comparing with Json(nullptr)
      // therefore fails for a rejection, and its text is then printed.
      EXPECT_EQ(reply->value(), Json(nullptr)) << reply->error();
      EXPECT_TRUE(ran);
    }
  }
}

// Sends one argument of nearly every kind in a single call and has the command write down what it
// received, so the decoded values are checked and not merely their acceptance.
TEST_F(DispatcherTest, HandsTheDecodedValuesToTheCommand) {
  Json seen;
  struct AllKinds {
    std::string text;
    // An absent key and an explicit null both arrive as an empty optional; a command can't tell
    // them apart here.
    std::optional<std::string> absent, null, given;
    std::vector<std::string> list;
    std::optional<SealedBytes> bytes;
    std::uint32_t rid = 0;
    Json record;
    std::shared_ptr<ProgressChannel> onProgress;
    // A borrowed pointer to the fixture's app, unlike the channel and the session, which are
    // shared.
    AppHandle* app = nullptr;
    std::shared_ptr<GdtfSession> session;
  };
  // The unary plus turns the lambda, which captures nothing, into a plain function pointer. It
  // returns the record as it came, so the test sees exactly what was sent.
  const auto anyJson = +[](const Json& value) -> Result<Json> { return value; };
  // Ties each argument to a member of AllKinds. The app and session entries have no key, since
  // they come from the dispatcher's services and not from the payload.
  auto dispatcher = make({command<AllKinds>("all_kinds", Runs::Gui,
                                            {arg<ArgKind::Text>("text", &AllKinds::text),
                                             arg<ArgKind::OptionalText>("absent", &AllKinds::absent),
                                             arg<ArgKind::OptionalText>("null", &AllKinds::null),
                                             arg<ArgKind::OptionalText>("given", &AllKinds::given),
                                             arg<ArgKind::TextList>("list", &AllKinds::list),
                                             arg<ArgKind::Bytes>("bytes", &AllKinds::bytes),
                                             arg<ArgKind::U32>("rid", &AllKinds::rid),
                                             recordArg("record", &AllKinds::record, anyJson),
                                             arg<ArgKind::Channel>("onProgress", &AllKinds::onProgress),
                                             arg<ArgKind::App>(&AllKinds::app),
                                             arg<ArgKind::GdtfSession>(&AllKinds::session)},
                                            [&](const AllKinds& args) {
                                              // The optional text and the bytes are dereferenced
                                              // without a check, so the payload below must keep
                                              // giving both "given" and "bytes".
                                              seen = Json{{"text", args.text},
                                                          {"absent", args.absent.has_value()},
                                                          {"null", args.null.has_value()},
                                                          {"given", *args.given},
                                                          {"list", args.list},
                                                          {"bytes", numbers(args.bytes->view())},
                                                          {"rid", args.rid},
                                                          {"record", args.record},
                                                          {"resources", args.app->resourceDir().string()},
                                                          {"baseUrl", args.session->baseUrl()}};
                                              args.onProgress->send({{"stage", "preparing"}});
                                              return Answer::value("ok");
                                            })});
  // Leaves out "absent" on purpose and adds "extra", which no argument declares and which must not
  // disturb the call.
  const auto reply = call(dispatcher, "all_kinds", Json::parse(R"({
    "text": "café", "null": null, "given": "/out", "list": ["a", "b"], "bytes": [0, 7, 255],
    "rid": 4294967295, "record": [{"archiveName": "a"}], "onProgress": {"__channel": 12}, "extra": true})"));
  ASSERT_EQ(reply->value(), Json("ok")) << reply->error();
  // 4294967295 comes back unchanged, which it would not if the number passed through a signed
  // 32-bit integer on the way.
  EXPECT_EQ(seen, Json::parse(R"({"text": "café", "absent": false, "null": false, "given": "/out",
    "list": ["a", "b"], "bytes": [0, 7, 255], "rid": 4294967295, "record": [{"archiveName": "a"}],
    "resources": "/resources", "baseUrl": "http://127.0.0.1:1"})"));
  ASSERT_EQ(channels.size(), 1u);
  // The number under "__channel" is the id with which the opener was called.
  EXPECT_EQ(channels[0]->id, 12u);
  EXPECT_EQ(channels[0]->messages, (std::vector<Json>{Json{{"stage", "preparing"}}}));
}

// Names must match to the letter, including case and trailing blanks; nothing is trimmed or
// folded.
TEST_F(DispatcherTest, UnknownNamesAndLetterCaseDifferencesAreNotFound) {
  auto dispatcher = make({answering("read_show_index", Runs::Gui, {})});
  EXPECT_EQ(call(dispatcher, "read_show_index", Json::object())->value(), Json("done"));
  for (const char* name : {"Read_show_index", "READ_SHOW_INDEX", "read_show_index ", "nope", ""}) {
    const auto reply = call(dispatcher, name, Json::object());
    EXPECT_FALSE(reply->value());
    // The rejection repeats the name as it was asked for, so the empty name gives "Command  not
    // found" with two blanks in a row.
    EXPECT_EQ(reply->error(), std::string("Command ") + name + " not found");
  }
}

// The clash is found while the dispatcher is built, before a call is made, and it counts even
// though the two commands would run in different places.
TEST_F(DispatcherTest, RefusesTwoCommandsOfOneName) {
  EXPECT_THROW(make({answering("greet", Runs::Gui, {}), answering("greet", Runs::Task, {})}),
               std::invalid_argument);
}

TEST_F(DispatcherTest, CommandErrorsRejectWithTheirTextUnchanged) {
  // The second handler needs its written return type: its body only throws, so the compiler would
  // otherwise deduce void, and it could not serve as a handler that returns an Answer.
  auto dispatcher = make({{"read_gdtf_file", Runs::Gui, {},
                           [](ArgValues&&) { return Answer::error("File not found in GDTF: models/a.3ds"); }},
                          {"throws", Runs::Gui, {}, [](ArgValues&&) -> Answer { throw std::runtime_error("boom"); }}});
  EXPECT_EQ(call(dispatcher, "read_gdtf_file", Json::object())->error(), "File not found in GDTF: models/a.3ds");
  // A stray exception still answers the call once, with a text.
  const auto reply = call(dispatcher, "throws", Json::object());
  // Unlike an error the command returns, an exception gets a prefix made of the command's name.
  EXPECT_EQ(reply->error(), "throws failed: boom");
  EXPECT_EQ(reply->answers(), 1);
}

TEST_F(DispatcherTest, GuiCommandsRunInsideTheCallOnTheCallingThread) {
  // Starts as the id of no thread, so the comparison below also fails if the handler never ran.
  std::thread::id ranOn;
  struct Greet {
    std::string name;
  };
  auto dispatcher = make({command<Greet>("greet", Runs::Gui, {arg<ArgKind::Text>("name", &Greet::name)},
                                         [&](const Greet& args) {
                                           ranOn = std::this_thread::get_id();
                                           return Answer::value("Hello, " + args.name + "!");
                                         })});
  const auto reply = call(dispatcher, "greet", {{"name", "Ada"}});
  EXPECT_EQ(reply->value(), Json("Hello, Ada!"));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  // Nothing was posted, so the answer came straight from the call and not by way of the GUI loop.
  EXPECT_EQ(queue.pending(), 0u);
}

// Checks the three stages of a call that runs elsewhere: the command runs on another thread, its
// answer waits in the queue, and the reply is completed when the test runs the queue.
TEST_F(DispatcherTest, WorkerAndTaskCommandsAnswerThroughThePostedFunction) {
  for (Runs runs : {Runs::Worker, Runs::Task}) {
    SCOPED_TRACE(runs == Runs::Worker ? "worker" : "task");
    // Made anew for each pass, because a promise can be set once and gives out its future once.
    std::promise<std::thread::id> ranOn;
    struct Import {
      std::string filePath;
      std::shared_ptr<ProgressChannel> onProgress;
    };
    auto dispatcher = make({command<Import>("import_mvr", runs,
                                            {arg<ArgKind::Text>("filePath", &Import::filePath),
                                             arg<ArgKind::Channel>("onProgress", &Import::onProgress)},
                                            [&](const Import& args) {
                                              ranOn.set_value(std::this_thread::get_id());
                                              for (int i = 0; i < 3; ++i) args.onProgress->send({{"completed", i}});
                                              return Answer::value({{"success", true}});
                                            })});
    const auto reply = call(dispatcher, "import_mvr", Json::parse(R"({"filePath": "a.mvr", "onProgress": {"__channel": 1}})"));
    ASSERT_TRUE(queue.waitFor(1));
    // The command has already run when its answer is posted, so get() returns at once.
    EXPECT_NE(ranOn.get_future().get(), std::this_thread::get_id());
    EXPECT_FALSE(reply->done());  // the answer waits for the GUI thread
    queue.runAll();
    EXPECT_EQ(reply->value(), Json({{"success", true}}));
    ASSERT_EQ(channels.size(), 1u);
    // The messages must arrive complete and in sending order, although they were sent from another
    // thread.
    EXPECT_EQ(channels[0]->messages,
              (std::vector<Json>{{{"completed", 0}}, {{"completed", 1}}, {{"completed", 2}}}));
    // The list belongs to the fixture and outlives the pass; without clearing it the second pass
    // would find two channels.
    channels.clear();
  }
}

TEST_F(DispatcherTest, AsynchronousCommandsReadTheirArgumentsWhereTheyRun) {
  // A large argument text is read off the GUI thread; what cannot be read rejects from there.
  const struct {
    // The rows cover the ways arguments can be held: a parsed value, a text, and a text in sealed
    // bytes. The second row breaks off after the colon, so there is no argument to name and the
    // rejection has no "invalid args" prefix.
    CallArgs args;
    const char* rejection;
  } cases[] = {
      {CallArgs(Json{{"rid", -1}}),
       "invalid args `rid` for command `gdtf_download_file`: invalid value: -1, expected an integer from 0 to "
       "4294967295"},
      {CallArgs::text(std::string("{\"rid\": "), std::nullopt), "Malformed message"},
      {CallArgs::text(*SealedBytes::copyOf(R"({"rid": "7"})"), std::nullopt),
       "invalid args `rid` for command `gdtf_download_file`: invalid type: string, expected an integer from 0 to "
       "4294967295"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rejection);
    bool ran = false;
    // The session needs nothing from the payload, so decoding gets past it and the rejection names
    // rid, the second argument.
    auto dispatcher = make({{"gdtf_download_file", Runs::Task, {{"", ArgKind::GdtfSession}, {"rid", ArgKind::U32}},
                             [&](ArgValues&&) {
                               ran = true;
                               return Answer::null();
                             }}});
    const auto reply = callWith(dispatcher, "gdtf_download_file", c.args);
    ASSERT_TRUE(queue.waitFor(1));
    // A decoding error takes the same way as an answer: it is posted, and the reply stays open
    // until the queue is run.
    EXPECT_FALSE(reply->done());
    queue.runAll();
    EXPECT_EQ(reply->error(), c.rejection);
    EXPECT_FALSE(ran);
  }
}

// A value nested deeper than the readers allow is refused while its text is read, before any
// tree of it is built; nesting within the limit is decoded as usual.
TEST_F(DispatcherTest, RefusesArgumentsNestedDeeperThanTheReadersAllow) {
  // Builds empty lists inside each other: nested(2) is "[[]]".
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // Left open after "extra" so that a row can append the nested value; the "}]}" that follows
  // closes the entry, the list and the arguments.
  const std::string entry = R"({"archiveName": "a.3ds", "sourcePath": "a.3ds", "extra": )";
  // The arguments object, the list and the entry already make three levels. With nested(125) the
  // text is 128 levels deep and is decoded; with nested(126) it is 129 deep and is refused. The
  // last row shows that the limit also holds under a key the command doesn't declare, and that the
  // rejection then names that key.
  const struct {
    std::string args;
    const char* rejection;  // none: decoded
  } cases[] = {
      {R"({"filesToEmbed": [)" + entry + nested(125) + "}]}", nullptr},
      {R"({"filesToEmbed": [)" + entry + nested(126) + "}]}",
       "invalid args `filesToEmbed` for command `export_mvr`: recursion limit exceeded"},
      {R"({"filesToEmbed": [)" + entry + nested(100000) + "}]}",
       "invalid args `filesToEmbed` for command `export_mvr`: recursion limit exceeded"},
      {R"({"filesToEmbed": [], "unknown": )" + nested(100000) + "}",
       "invalid args `unknown` for command `export_mvr`: recursion limit exceeded"},
  };
  for (const auto& c : cases) {
    // Ends as the number of entries in filesToEmbed, which is 1 in the accepted row.
    std::size_t decoded = 0;
    struct Export {
      Json filesToEmbed;
    };
    const auto anyJson = +[](const Json& value) -> Result<Json> { return value; };
    auto dispatcher = make({command<Export>("export_mvr", Runs::Gui,
                                            {recordArg("filesToEmbed", &Export::filesToEmbed, anyJson)},
                                            [&](const Export& args) {
                                              decoded = args.filesToEmbed.size();
                                              return Answer::null();
                                            })});
    // The arguments go in as text, so that the dispatcher has to read them itself; call() would
    // pass a tree that is already built.
    const auto reply = callWith(dispatcher, "export_mvr", CallArgs::text(c.args, std::nullopt));
    // Prints the length and not the text, which is over 200000 characters long in the deepest
    // rows.
    if (c.rejection) EXPECT_EQ(reply->error(), c.rejection) << c.args.size();
    else EXPECT_EQ(decoded, 1u) << c.args.size();
  }
}

// An object {"$bytes": true} in place of the number list tells the decoder to take the bytes that
// travel beside the text.
TEST_F(DispatcherTest, BytesArgumentsMayStandForTheCallsBytes) {
  std::string seen;
  struct Write {
    std::optional<SealedBytes> data;
  };
  auto dispatcher = make({command<Write>("write_cached_mesh", Runs::Gui, {arg<ArgKind::Bytes>("data", &Write::data)},
                                         [&](const Write& args) {
                                           // Copies the bytes into the string, since the view is
                                           // valid only as long as the arguments it looks into.
                                           seen = args.data->view();
                                           return Answer::null();
                                         })});
  // The literal is split because "\xffb" would be read as one longer hex escape. The length is
  // given, 3 + 5 = 8, because the first byte is NUL and would otherwise end the string at once.
  const std::string payload("\0\x01\xff" "bytes", 8);
  EXPECT_EQ(callWith(dispatcher, "write_cached_mesh", CallArgs::text(R"({"data": {"$bytes": true}})",
                                                                  *SealedBytes::copyOf(payload)))
                ->value(),
            Json(nullptr));
  EXPECT_EQ(seen, payload);
  // The same marker in a call without bytes is an error and not an empty list.
  EXPECT_EQ(callWith(dispatcher, "write_cached_mesh", CallArgs::text(R"({"data": {"$bytes": true}})", std::nullopt))
                ->error(),
            "invalid args `data` for command `write_cached_mesh`: the value stands for the call's bytes, but the call "
            "carries none");
}

TEST_F(DispatcherTest, AnswersOffTheGuiThreadAreWrittenWhereTheCommandRan) {
  // The posted function only hands the answer on: its text, and its bytes beside it.
  auto dispatcher = make({{"read_gdtf_file", Runs::Worker, {}, [](ArgValues&&) {
                             return Answer::withBytes({{"success", true}, {"data", nullptr}, {"error", nullptr}}, "data",
                                                      *SealedBytes::copyOf("\x01\x02"));
                           }}});
  const auto reply = call(dispatcher, "read_gdtf_file", Json::object());
  ASSERT_TRUE(queue.waitFor(1));
  queue.runAll();
  EXPECT_TRUE(reply->written());
  EXPECT_TRUE(reply->hadBytes());
  EXPECT_FALSE(reply->textInFile());
  // The null under "data" only marks the place: read as a value, the answer holds the bytes there
  // as the numbers 1 and 2.
  EXPECT_EQ(reply->value(), Json::parse(R"({"success": true, "data": [1, 2], "error": null})"));

  // A long text is written into a memory file, ready to cross as a descriptor.
  const std::string list(Answer::kInlineTextLimit, 'r');
  auto listing = make({{"gdtf_get_list", Runs::Task, {}, [&](ArgValues&&) { return Answer::value({{"list", list}}); }}});
  const auto long_ = call(listing, "gdtf_get_list", Json::object());
  // The first answer has left the queue, so this waits for the one from the second dispatcher.
  ASSERT_TRUE(queue.waitFor(1));
  queue.runAll();
  EXPECT_TRUE(long_->textInFile());
  EXPECT_EQ(long_->value(), Json({{"list", list}}));
}

// Two calls to the same worker command must not overlap, and must run in the order they were made.
TEST_F(DispatcherTest, WorkerCommandsRunOneAfterAnother) {
  std::mutex mutex;
  std::vector<std::string> events;
  // Called on the thread that runs the command, hence the lock. The comparison at the end reads
  // the list without it, after both answers have been posted and no more events can follow.
  const auto note = [&](std::string event) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(event));
  };
  struct Export {
    std::string outputPath;
  };
  auto dispatcher = make({command<Export>("export_mvr", Runs::Worker,
                                          {arg<ArgKind::Text>("outputPath", &Export::outputPath)},
                                          [&](const Export& args) {
                                            note("start " + args.outputPath);
                                            // Leaves time for a second export to start if the two
                                            // could overlap; "start b" would then stand before
                                            // "end a".
                                            std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                            note("end " + args.outputPath);
                                            return Answer::null();
                                          })});
  const auto first = call(dispatcher, "export_mvr", {{"outputPath", "a"}});
  const auto second = call(dispatcher, "export_mvr", {{"outputPath", "b"}});
  ASSERT_TRUE(queue.waitFor(2));
  queue.runAll();
  EXPECT_TRUE(first->done() && second->done());
  EXPECT_EQ(events, (std::vector<std::string>{"start a", "end a", "start b", "end b"}));
}

// An import still reading does not hold up the index write of a save: the import ends
// only once the write has run.
TEST_F(DispatcherTest, ArchiveCommandsRunBesideTheFileWorker) {
  // Set by the write and awaited by the import, so the import can answer true only if the write
  // ran in the meantime.
  std::promise<void> saved;
  auto savedFuture = saved.get_future().share();
  auto dispatcher = make({{"import_mvr", Runs::Archive, {},
                           [&](ArgValues&&) {
                             // The wait is bounded: if both commands shared one thread, the write
                             // could not start before the import gave up, and the test would fail
                             // instead of hanging.
                             const bool met = savedFuture.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
                             return Answer::value(met);
                           }},
                          {"write_show_index", Runs::Worker, {}, [&](ArgValues&&) {
                             saved.set_value();
                             return Answer::null();
                           }}});
  // The import is called first so that it is the one in the way; in the other order the write
  // could finish beforehand and the test would prove nothing.
  const auto import = call(dispatcher, "import_mvr", Json::object());
  const auto save = call(dispatcher, "write_show_index", Json::object());
  ASSERT_TRUE(queue.waitFor(2));
  queue.runAll();
  EXPECT_EQ(import->value(), Json(true));
  EXPECT_EQ(save->value(), Json(nullptr));
}

TEST_F(DispatcherTest, TasksRunAlongsideEachOther) {
  // The first task waits for the second; it can only end when both run at once.
  std::promise<void> secondRan;
  auto secondRanFuture = secondRan.get_future().share();
  auto dispatcher = make({{"gdtf_login", Runs::Task, {},
                           [&](ArgValues&&) {
                             // Answers false after ten seconds if the second task could not start
                             // beside this one, as would happen if tasks were run one by one.
                             const bool met =
                                 secondRanFuture.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
                             return Answer::value(met);
                           }},
                          {"test_gdtf_connection", Runs::Task, {}, [&](ArgValues&&) {
                             secondRan.set_value();
                             return Answer::value(true);
                           }}});
  // The waiting task has to be called first: started second, it could find the promise already set
  // even without any overlap.
  const auto first = call(dispatcher, "gdtf_login", Json::object());
  const auto second = call(dispatcher, "test_gdtf_connection", Json::object());
  ASSERT_TRUE(queue.waitFor(2));
  queue.runAll();
  EXPECT_EQ(first->value(), Json(true));
  EXPECT_EQ(second->value(), Json(true));
}

}  // namespace
}  // namespace kalverin
