// A strict pull reader of JSON text for records with fixed keys and types.
// Every refusal is a JsonRefusal whose text ends in " at line L column C".
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kalverin {

class JsonRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StrictJsonReader {
 public:
  explicit StrictJsonReader(std::string_view text) : text_(text) {}

  // Objects: beginObject, then nextKey until it gives nothing (the closing brace is read).
  void beginObject(const char* expected);
  std::optional<std::string> nextKey();
  // Arrays: beginArray, then nextElement before each element until it is false.
  void beginArray();
  bool nextElement();

  std::string string();
  bool boolean();
  std::uint64_t unsignedInt(std::uint64_t max, const char* expected);
  // Reads a null and gives true, or leaves any other value in place and gives false.
  bool null();
  void skipValue();
  // Only whitespace may follow the value.
  void finish();

  [[noreturn]] void refuse(const std::string& description) const;

 private:
  char peekToken();
  [[noreturn]] void refuseType(const char* expected);
  void expectLiteral(std::string_view literal);
  std::string_view numberText();
  void enter();
  void appendEscape(std::string& out);
  void appendUtf8Sequence(std::string& out);
  unsigned hex4();

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  bool first_ = false;
};

// Gives the value that `read` takes from the reader, or nothing for a null.
template <class Read>
auto optionalValue(StrictJsonReader& in, Read read) -> std::optional<decltype(read())> {
  if (in.null()) return std::nullopt;
  return read();
}

}  // namespace kalverin
