/*
 * Runs the command-line drivers as real subprocesses and checks their exit status, standard output
 * and standard error. Each call goes through run, which builds a shell command, redirects the
 * three streams to files in a temporary folder and reads them back. A single call prints its
 * answer or rejects with status 1, while a session reads one request per line and reports failures
 * inside its answers, ending with status 0. Binary answers are compared with a computed byte
 * pattern, either decoded from base64 or read from the files the driver writes.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// `status` is the exit code, or -1 when the wait status does not report a normal exit.
struct Run {
  int status;
  std::string out;
  std::string err;
};

// Wraps an argument for the shell so that JSON quotes, spaces and dollar signs reach the program
// unchanged. A single quote cannot appear inside single quotes, so the text is closed, an escaped
// quote added and the text reopened: it's becomes 'it'\''s'.
std::string quoted(const std::string& arg) {
  std::string result = "'";
  for (char c : arg) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// A file that cannot be opened reads as an empty string, so a missing output looks like an empty
// one.
std::string slurp(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a driver as a subprocess with `input` on its standard input.
Run run(const char* program, const std::vector<std::string>& args, const std::string& input = "") {
  // The process id keeps test processes running side by side apart. Calls within one process reuse
  // the name, which works because each call finishes and removes the folder before the next.
  const fs::path dir = fs::temp_directory_path() / ("kalverin-invoke-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The temporary stream is closed at the end of this statement, so the input is fully on disk
  // before the shell opens it.
  std::ofstream(dir / "in") << input;
  std::string command = quoted(program);
  for (const auto& arg : args) command += " " + quoted(arg);
  command += " <" + quoted(dir / "in") + " >" + quoted(dir / "out") + " 2>" + quoted(dir / "err");
  const int status = std::system(command.c_str());
  // The streams are read here because the next line deletes their files.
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

// Status 2 marks a wrongly used driver, distinct from status 1 for a command that was rejected.
TEST(KalverinInvoke, RefusesAMissingCommandOrAnUnknownFlag) {
  EXPECT_EQ(run(KALVERIN_INVOKE, {}).status, 2);
  EXPECT_EQ(run(KALVERIN_INVOKE, {"--no-such-flag", "greet"}).status, 2);
}

// When only a command name is given, its arguments are read from standard input, as the second
// greet row shows. Progress goes to standard error, one JSON line per step, so standard output
// holds nothing but the answer. The written_answer row shows that JSON text supplied by a command
// is passed on as written: 1.50 keeps its last zero, which parsing and writing it again would
// lose.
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
      {{"greet", "{not json"}, "", 1, "", "Malformed message\n"},
      {{"greet", "{}"}, "", 1, "", "invalid args `name` for command `greet`: command greet missing required key name\n"},
      {{"read_gdtf_file", R"({"gdtfPath": "/x.gdtf"})"}, "", 1, "", "Failed to open GDTF file: /x.gdtf\n"},
      {{"import_mvr", R"({"filePath": "/a.mvr", "onProgress": {"__channel": 1}})"}, "", 0,
       "{\"success\":true,\"filePath\":\"/a.mvr\"}\n",
       "{\"stage\":\"preparing\"}\n{\"stage\":\"parsing\",\"completed\":1,\"total\":2}\n"},
      {{"--pick-folder=/home/ä b", "select_directory"}, "", 0, "\"/home/ä b\"\n", ""},
      {{"select_directory"}, "", 0, "null\n", ""},
      {{"written_answer"}, "", 0, "{\"n\":1.50,\"s\":\"\\u00e9 \xEF\xBF\xBD\"}\n", ""},
      {{"bytes_answer"}, "", 0, "{\"data\":{\"$base64\":\"QUI=\"}}\n", ""},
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

// The counter going from 1 to 2 shows that state lasts from request to request. Twelve lines are
// sent and eleven answers expected, since the blank line gets none. Bad requests are answered in
// their place and do not end the session, and the last request shows that key order is free and
// unknown keys are ignored.
TEST(KalverinInvoke, SessionAnswersOneLinePerCommandInOneProcess) {
  const auto result = run(KALVERIN_INVOKE_FAKES, {"--session", "--gdtf-share-url=http://127.0.0.1:8123"},
                          "{\"cmd\": \"count_calls\"}\n"
                          "{\"cmd\": \"count_calls\", \"args\": {}}\n"
                          "\n"
                          "{\"cmd\": \"read_gdtf_file\", \"args\": {\"gdtfPath\": \"/x.gdtf\"}}\n"
                          "{\"cmd\": \"Count_calls\"}\n"
                          "{\"cmd\": \"session_address\"}\n"
                          "{\"cmd\": \"written_answer\"}\n"
                          "not json\n"
                          "[\"greet\"]\n"
                          "{\"cmd\": 1}\n"
                          "{\"args\": {\"name\": \"Ada\"}}\n"
                          "{\"args\": {\"name\": \"Ada\"}, \"cmd\": \"greet\", \"note\": [{}]}\n");
  EXPECT_EQ(result.status, 0);
  std::istringstream lines(result.out);
  std::vector<std::string> answers;
  for (std::string line; std::getline(lines, line);) answers.push_back(line);
  // Must stop the test on a wrong count, as the lines below index up to answers[10].
  ASSERT_EQ(answers.size(), 11u) << result.out;
  EXPECT_EQ(answers[0], R"({"ok":1})");
  EXPECT_EQ(answers[1], R"({"ok":2})");
  EXPECT_EQ(answers[2], R"({"error":"Failed to open GDTF file: /x.gdtf"})");
  EXPECT_EQ(answers[3], R"({"error":"Command Count_calls not found"})");
  EXPECT_EQ(answers[4], R"({"ok":"http://127.0.0.1:8123"})");
  EXPECT_EQ(answers[5], "{\"ok\":{\"n\":1.50,\"s\":\"\\u00e9 \xEF\xBF\xBD\"}}");
  // Only the start is compared, leaving the parser's own wording open.
  EXPECT_EQ(answers[6].rfind(R"({"error":"Malformed request: )", 0), 0u) << answers[6];
  EXPECT_EQ(answers[7], R"({"error":"Malformed request: invalid type: sequence, expected a request at line 1 column 1"})");
  EXPECT_EQ(answers[8], R"({"error":"Malformed request: invalid type: integer `1`, expected a string at line 1 column 9"})");
  EXPECT_EQ(answers[9], R"({"error":"Malformed request: expected {\"cmd\": NAME, \"args\": {...}}"})");
  EXPECT_EQ(answers[10], R"({"ok":"Hello, Ada!"})");
}

// The pattern repeats every 251 bytes, a prime, so it does not line up with pieces of a
// power-of-two or similar size. At 49152, for instance, the byte is 207 and not 0, so a lost or
// repeated piece changes the result.
std::string counted(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// Expects padded base64, whose length is a multiple of four.
std::string decodedBase64(const std::string& text) {
  std::string bytes(text.size() / 4 * 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  // EVP_DecodeBlock counts three bytes for every four characters, padding included, so the
  // trailing '=' signs must be taken off. One byte is written as two characters and "==": the
  // count is 3, the padding 4 - 1 - 1 = 2, and 1 byte remains.
  const std::size_t padding = text.empty() ? 0 : text.size() - 1 - text.find_last_not_of('=');
  bytes.resize(static_cast<std::size_t>(length) - padding);
  return bytes;
}

// Bytes cross beside the answer's text, as they reach the page: in base64 written a piece at a
// time (lengths on either side of a piece's end), or into a file each.
TEST(KalverinInvoke, WritesAnAnswersBytesInBase64OrIntoAFileOfTheirOwn) {
  // The lengths cover each kind of padding: 49152 is 3 * 16384 and needs none, 49153 leaves one
  // byte over and ends in "==", and 100001 leaves two and ends in "=". Padding inside the text,
  // from a piece not divisible by three, would break the decoding.
  for (const std::size_t length : {0u, 1u, 49152u, 49153u, 100001u}) {
    SCOPED_TRACE(length);
    const auto result = run(KALVERIN_INVOKE_FAKES, {"counted_bytes", "{\"length\": " + std::to_string(length) + "}"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string prefix = R"({"$base64":")", suffix = "\"}\n";
    // Comes before the suffix check, because a matching prefix ensures the output is long enough
    // for the subtraction there.
    ASSERT_EQ(result.out.rfind(prefix, 0), 0u) << result.out.substr(0, 80);
    ASSERT_EQ(result.out.substr(result.out.size() - suffix.size()), suffix);
    const std::string text = result.out.substr(prefix.size(), result.out.size() - prefix.size() - suffix.size());
    // Compared inside EXPECT_TRUE so that a failure does not print up to 100001 raw bytes.
    EXPECT_TRUE(decodedBase64(text) == counted(length));
  }

  const fs::path folder = fs::temp_directory_path() / ("kalverin-invoke-bytes-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // File numbers run on through the session, giving bytes-1 and then bytes-2. The $file marker
  // takes the place the bytes had: the whole answer for counted_bytes, the `data` key for
  // bytes_answer.
  const auto result = run(KALVERIN_INVOKE_FAKES, {"--bytes-folder=" + folder.string(), "--session"},
                          "{\"cmd\": \"counted_bytes\", \"args\": {\"length\": 300000}}\n"
                          "{\"cmd\": \"bytes_answer\"}\n");
  EXPECT_EQ(result.out, "{\"ok\":{\"$file\":\"" + (folder / "bytes-1").string() + "\"}}\n" +
                            "{\"ok\":{\"data\":{\"$file\":\"" + (folder / "bytes-2").string() + "\"}}}\n");
  EXPECT_TRUE(slurp(folder / "bytes-1") == counted(300000));
  EXPECT_EQ(slurp(folder / "bytes-2"), "AB");
  fs::remove_all(folder);

  // The folder was just removed, and the driver does not create it: the call fails with status 1
  // and names the file it could not write.
  const auto missing = run(KALVERIN_INVOKE_FAKES, {"--bytes-folder=" + folder.string(), "bytes_answer"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "kalverin-invoke: " + (folder / "bytes-1").string() + ": No such file or directory\n");
}

// Arguments nesting deeper than the program reads are refused as the program refuses them,
// in a call and in a session, without the driver building or walking them.
TEST(KalverinInvoke, RefusesArgumentsNestedTooDeepWithTheProgramsAnswer) {
  // The brackets are balanced, so depth is the only reason to refuse this value.
  const std::string deep = std::string(60000, '[') + std::string(60000, ']');
  const std::string args = R"({"showJson": "{}", "outputPath": "/nowhere/a.mvr", "filesToEmbed": )" + deep + "}";
  const std::string refusal = "invalid args `filesToEmbed` for command `export_mvr`: recursion limit exceeded";
  const auto one = run(KALVERIN_INVOKE, {"export_mvr"}, args);
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.err, refusal + "\n");
  // The same arguments now sit one level deeper, inside a request, yet the refusal must read the
  // same. Only its delivery differs: an error object on standard output with status 0, instead of
  // plain text on standard error with status 1.
  const auto session = run(KALVERIN_INVOKE, {"--session"}, R"({"cmd": "export_mvr", "args": )" + args + "}\n");
  EXPECT_EQ(session.status, 0);
  EXPECT_EQ(session.out, "{\"error\":\"" + refusal + "\"}\n");
}

}  // namespace
