// An answer as the command-line driver prints it: its JSON text as the page receives it, and
// the bytes that reach the page beside the text, in the place the text marks for them, as
// {"$base64": "..."} or, when a folder is given for them, as {"$file": PATH} of a file there.
#pragma once

#include <filesystem>
#include <optional>

#include "commands/command.h"

namespace kalverin {

class AnswerOutput {
 public:
  explicit AnswerOutput(std::optional<std::filesystem::path> bytesFolder) : bytesFolder_(std::move(bytesFolder)) {}

  // Writes the answer on standard output; a long text and the bytes are copied from their
  // memory files a piece at a time, so neither is ever held whole here.
  void write(const Answer& answer);

 private:
  void writeBytes(const SealedBytes& bytes);
  std::optional<std::filesystem::path> bytesFolder_;
  int written_ = 0;
};

}  // namespace kalverin
