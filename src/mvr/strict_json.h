// A strict pull reader over one JSON text: typed reads that refuse anything
// else with the JSON reader's own descriptions, placed as "{} at line {} column {}".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kalverin::mvr {

class JsonRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The descriptions shared with readers of already decoded JSON values.
std::string invalidType(std::string_view unexpected, std::string_view expected);
std::string invalidLength(std::size_t found, std::string_view expected);
std::string unexpectedFloat(double value);
std::string unexpectedString(std::string_view value);

class StrictJsonReader {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  explicit StrictJsonReader(std::string_view text) : text_(text) {}

  // The kind of the next value; refuses the end of the text.
  Kind peek();
  // Consumes a null when one comes next.
  bool skipNull();

  std::string readString();
  std::int64_t readI64();
  std::uint32_t readU32();
  double readF64();
  bool readBool();

  // `expected` names what the caller wanted when the value is of another kind.
  void beginArray(std::string_view expected);
  // True when another element follows; consumes the closing bracket otherwise.
  bool nextElement();
  void beginObject(std::string_view expected);
  // The next key (its colon consumed), or nullopt after the closing brace.
  std::optional<std::string> nextKey();
  void skipValue();
  // Refuses anything but whitespace after the value.
  void finish();

  [[noreturn]] void fail(const std::string& description) const;
  [[noreturn]] void failInvalidType(std::string_view expected);

 private:
  struct Number {
    enum { Unsigned, Signed, Float } form;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
  };

  void skipWhitespace();
  char peekChar();
  void expectWord(std::string_view word);
  void enter(char open, std::string_view expected);
  bool nextMember(char close);
  Number readNumber();
  std::string readStringToken();
  std::uint32_t readHex4();
  void appendEscape(std::string& out);
  std::string describeNext();
  [[noreturn]] void failHere(const std::string& description);

  std::string_view text_;
  std::size_t pos_ = 0;
  // One flag per open array or object: no member read yet.
  std::vector<bool> first_;
};

}  // namespace kalverin::mvr
