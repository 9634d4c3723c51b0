// kalverin-invoke's driver over a table of fake commands, for the driver's own tests.
#include <atomic>
#include <string>

#include "commands/gdtf_session.h"
#include "invoke_driver.h"

namespace kalverin {
namespace {

struct NameArgs {
  std::string name;
};

struct GdtfPathArgs {
  std::string gdtfPath;
};

struct ImportArgs {
  std::string filePath;
  std::shared_ptr<ProgressChannel> onProgress;
};

// The App and GdtfSession bindings below carry no argument name, unlike the text ones. The command
// uses the pointer unchecked, so it must be filled in before the command runs.
struct AppArgs {
  AppHandle* app = nullptr;
};

struct SessionArgs {
  std::shared_ptr<GdtfSession> session;
};

// Stands in the place of an argument type for commands that take nothing.
struct NoArgs {};

struct LengthArgs {
  std::uint32_t length = 0;
};

// Each entry ties a command name to where it runs, to the struct members its arguments fill, and
// to a function from that struct to an Answer.
CommandFamily fakeCommands() {
  // Static, so the count outlives this function and lasts as long as the process; the first
  // count_calls answers 1.
  static std::atomic<int> calls{0};
  return {
      command<NameArgs>("greet", Runs::Gui, {arg<ArgKind::Text>("name", &NameArgs::name)},
                        [](const NameArgs& args) { return Answer::value("Hello, " + args.name + "!"); }),
      command<GdtfPathArgs>(
          "read_gdtf_file", Runs::Gui, {arg<ArgKind::Text>("gdtfPath", &GdtfPathArgs::gdtfPath)},
          [](const GdtfPathArgs& args) { return Answer::error("Failed to open GDTF file: " + args.gdtfPath); }),
      command<ImportArgs>("import_mvr", Runs::Worker,
                          {arg<ArgKind::Text>("filePath", &ImportArgs::filePath),
                           arg<ArgKind::Channel>("onProgress", &ImportArgs::onProgress)},
                          [](const ImportArgs& args) {
                            // Two messages go out before the answer, in this order, and only the
                            // second carries counts.
                            args.onProgress->send({{"stage", "preparing"}});
                            args.onProgress->send({{"stage", "parsing"}, {"completed", 1}, {"total", 2}});
                            return Answer::value({{"success", true}, {"filePath", args.filePath}});
                          }),
      command<AppArgs>("select_directory", Runs::Task, {arg<ArgKind::App>(&AppArgs::app)},
                       [](const AppArgs& args) {
                         // Three outcomes: a failed picker answers with its error, a picker closed
                         // without a folder answers null, and a chosen folder answers its path.
                         const auto folder = args.app->pickFolder();
                         if (!folder) return Answer::error(folder.failure());
                         return *folder ? Answer::value(**folder) : Answer::null();
                       }),
      command<SessionArgs>("session_address", Runs::Task, {arg<ArgKind::GdtfSession>(&SessionArgs::session)},
                           [](const SessionArgs& args) { return Answer::value(args.session->baseUrl()); }),
      command<NoArgs>("count_calls", Runs::Gui, {}, [](const NoArgs&) { return Answer::value(++calls); }),
      // Written as the commands write long answers: the driver prints them as they are.
      command<NoArgs>("written_answer", Runs::Worker, {},
                      [](const NoArgs&) { return Answer::serialized("{\"n\":1.50,\"s\":\"\\u00e9 \xff\"}"); }),
      command<NoArgs>("bytes_answer", Runs::Gui, {},
                      [](const NoArgs&) {
                        return Answer::withBytes({{"data", nullptr}}, "data", *SealedBytes::copyOf("AB"));
                      }),
      // `length` bytes counting up from 0, modulo 251, as the whole answer.
      command<LengthArgs>("counted_bytes", Runs::Worker, {arg<ArgKind::U32>("length", &LengthArgs::length)},
                          [](const LengthArgs& args) {
                            std::string bytes(args.length, '\0');
                            // 251 shares no factor with a power of two, so blocks of such sizes do
                            // not repeat the pattern: byte 251 is 0 again, but byte 4096 is 80. A
                            // lost or swapped block therefore shows.
                            for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
                            return Answer::withBytes(nullptr, "", *SealedBytes::copyOf(bytes));
                          }),
  };
}

}  // namespace
}  // namespace kalverin

// What the driver returns becomes the exit status of the process.
int main(int argc, char** argv) { return kalverin::runInvoke(argc, argv, kalverin::fakeCommands()); }
