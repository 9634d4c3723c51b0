// Calling commands through kalverin-invoke, which runs them with the real
// command table and dispatcher, one session of calls at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "command_runner.h"

namespace kalverin::testing {

struct Call {
  Json cmd;
  Json args;
  Json expected;  // {"ok": answer} or {"error": text}
};

// One kalverin-invoke session; its answers, one per call.
inline std::vector<Json> session(const std::vector<Call>& calls, const std::string& flags = "") {
  TempFolder io;
  std::string input;
  for (const auto& call : calls) input += Json({{"cmd", call.cmd}, {"args", call.args}}).dump() + "\n";
  writeAll(io.path() / "in", input);
  const std::string command = std::string(KALVERIN_INVOKE) + " " + flags + " --session <" +
                              (io.path() / "in").string() + " >" + (io.path() / "out").string();
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::vector<Json> answers;
  std::istringstream lines(readAll(io.path() / "out"));
  for (std::string line; std::getline(lines, line);) answers.push_back(Json::parse(line));
  return answers;
}

inline void expectAnswers(const std::vector<Call>& calls, const std::vector<Json>& answers) {
  ASSERT_EQ(answers.size(), calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i)
    EXPECT_EQ(answers[i].dump(), calls[i].expected.dump()) << calls[i].cmd << " " << calls[i].args;
}

}  // namespace kalverin::testing
