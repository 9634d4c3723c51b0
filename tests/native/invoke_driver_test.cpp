#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Run {
  int status;
  std::string out;
  std::string err;
};

std::string quoted(const std::string& arg) {
  std::string result = "'";
  for (char c : arg) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a driver as a subprocess with `input` on its standard input.
Run run(const char* program, const std::vector<std::string>& args, const std::string& input = "") {
  const fs::path dir = fs::temp_directory_path() / ("kalverin-invoke-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "in") << input;
  std::string command = quoted(program);
  for (const auto& arg : args) command += " " + quoted(arg);
  command += " <" + quoted(dir / "in") + " >" + quoted(dir / "out") + " 2>" + quoted(dir / "err");
  const int status = std::system(command.c_str());
  Run result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "out"), slurp(dir / "err")};
  fs::remove_all(dir);
  return result;
}

TEST(KalverinInvoke, RejectsAnUnknownCommandOnStandardError) {
  const auto result = run(KALVERIN_INVOKE, {"no_such_command", "{}"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Command no_such_command not found\n");
}

TEST(KalverinInvoke, RefusesAMissingCommandOrUnreadableArguments) {
  EXPECT_EQ(run(KALVERIN_INVOKE, {}).status, 2);
  EXPECT_EQ(run(KALVERIN_INVOKE, {"--no-such-flag", "greet"}).status, 2);
  EXPECT_EQ(run(KALVERIN_INVOKE, {"greet", "{not json"}).status, 2);
}

TEST(KalverinInvoke, PrintsTheAnswerOrTheRejection) {
  const struct {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"greet", R"({"name": "Ada"})"}, "", 0, "\"Hello, Ada!\"\n", ""},
      {{"greet"}, R"({"name": "stdin"})", 0, "\"Hello, stdin!\"\n", ""},
      {{"greet", "{}"}, "", 1, "", "invalid args `name` for command `greet`: command greet missing required key name\n"},
      {{"read_gdtf_file", R"({"gdtfPath": "/x.gdtf"})"}, "", 1, "", "Failed to open GDTF file: /x.gdtf\n"},
      {{"import_mvr", R"({"filePath": "/a.mvr", "onProgress": {"__channel": 1}})"}, "", 0,
       "{\"success\":true,\"filePath\":\"/a.mvr\"}\n",
       "{\"stage\":\"preparing\"}\n{\"stage\":\"parsing\",\"completed\":1,\"total\":2}\n"},
      {{"--pick-folder=/home/ä b", "select_directory"}, "", 0, "\"/home/ä b\"\n", ""},
      {{"select_directory"}, "", 0, "null\n", ""},
      {{"written_answer"}, "", 0, "{\"n\":1.50,\"s\":\"\\u00e9 \xEF\xBF\xBD\"}\n", ""},
      {{"bytes_answer"}, "", 0, "{\"data\":[65,66]}\n", ""},
      {{"session_address"}, "", 0, "\"https://gdtf-share.com\"\n", ""},
      {{"--gdtf-share-url=http://127.0.0.1:8123", "session_address"}, "", 0, "\"http://127.0.0.1:8123\"\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const auto result = run(KALVERIN_INVOKE_FAKES, c.args, c.input);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST(KalverinInvoke, SessionAnswersOneLinePerCommandInOneProcess) {
  const auto result = run(KALVERIN_INVOKE_FAKES, {"--session", "--gdtf-share-url=http://127.0.0.1:8123"},
                          "{\"cmd\": \"count_calls\"}\n"
                          "{\"cmd\": \"count_calls\", \"args\": {}}\n"
                          "\n"
                          "{\"cmd\": \"read_gdtf_file\", \"args\": {\"gdtfPath\": \"/x.gdtf\"}}\n"
                          "{\"cmd\": \"Count_calls\"}\n"
                          "{\"cmd\": \"session_address\"}\n"
                          "{\"cmd\": \"written_answer\"}\n"
                          "not json\n");
  EXPECT_EQ(result.status, 0);
  std::istringstream lines(result.out);
  std::vector<std::string> answers;
  for (std::string line; std::getline(lines, line);) answers.push_back(line);
  ASSERT_EQ(answers.size(), 7u) << result.out;
  EXPECT_EQ(answers[0], R"({"ok":1})");
  EXPECT_EQ(answers[1], R"({"ok":2})");
  EXPECT_EQ(answers[2], R"({"error":"Failed to open GDTF file: /x.gdtf"})");
  EXPECT_EQ(answers[3], R"({"error":"Command Count_calls not found"})");
  EXPECT_EQ(answers[4], R"({"ok":"http://127.0.0.1:8123"})");
  EXPECT_EQ(answers[5], "{\"ok\":{\"n\":1.50,\"s\":\"\\u00e9 \xEF\xBF\xBD\"}}");
  EXPECT_EQ(answers[6].rfind(R"({"error":"Malformed request: )", 0), 0u) << answers[6];
}

}  // namespace
