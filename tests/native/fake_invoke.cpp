// kalverin-invoke's driver over a table of fake commands, for the driver's own tests.
#include <atomic>
#include <string>

#include "commands/gdtf_session.h"
#include "invoke_driver.h"

namespace kalverin {
namespace {

CommandFamily fakeCommands() {
  static std::atomic<int> calls{0};
  return {
      {"greet", Runs::Gui, {{"name", ArgKind::Text}},
       [](const Args& args) { return Answer::value("Hello, " + args.text("name") + "!"); }},
      {"read_gdtf_file", Runs::Gui, {{"gdtfPath", ArgKind::Text}},
       [](const Args& args) { return Answer::error("Failed to open GDTF file: " + args.text("gdtfPath")); }},
      {"import_mvr", Runs::Worker, {{"filePath", ArgKind::Text}, {"onProgress", ArgKind::Channel}},
       [](const Args& args) {
         args.channel("onProgress").send({{"stage", "preparing"}});
         args.channel("onProgress").send({{"stage", "parsing"}, {"completed", 1}, {"total", 2}});
         return Answer::value({{"success", true}, {"filePath", args.text("filePath")}});
       }},
      {"select_directory", Runs::Task, {{"", ArgKind::App}},
       [](const Args& args) {
         const auto folder = args.app().pickFolder();
         return folder ? Answer::value(*folder) : Answer::null();
       }},
      {"session_address", Runs::Task, {{"", ArgKind::GdtfSession}},
       [](const Args& args) { return Answer::value(args.session()->baseUrl()); }},
      {"count_calls", Runs::Gui, {}, [](const Args&) { return Answer::value(++calls); }},
      // Written as the commands write long answers: the driver prints them as they are.
      {"written_answer", Runs::Worker, {},
       [](const Args&) { return Answer::serialized("{\"n\":1.50,\"s\":\"\\u00e9 \xff\"}"); }},
      {"bytes_answer", Runs::Gui, {},
       [](const Args&) { return Answer::withBytes({{"data", nullptr}}, "data", SealedBytes::copyOf("AB")); }},
      // `length` bytes counting up from 0, modulo 251, as the whole answer.
      {"counted_bytes", Runs::Worker, {{"length", ArgKind::U32}},
       [](const Args& args) {
         std::string bytes(args.u32("length"), '\0');
         for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
         return Answer::withBytes(nullptr, "", SealedBytes::copyOf(bytes));
       }},
  };
}

}  // namespace
}  // namespace kalverin

int main(int argc, char** argv) { return kalverin::runInvoke(argc, argv, kalverin::fakeCommands()); }
