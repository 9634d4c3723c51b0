// A strict pull reader over one JSON text for records with fixed keys and types:
// typed reads that refuse anything else, placed as "… at line L column C".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/result.h"

namespace kalverin::json {

// How the reader's methods stop a read; readWhole answers it as the Failure, so it never
// leaves this module.
class Refusal : public std::runtime_error {
 public:
  Refusal(const std::string& placed, std::size_t offset) : std::runtime_error(placed), offset_(offset) {}
  Failure failure() const { return Failure{what(), offset_, FailureStatus::Malformed}; }

 private:
  std::size_t offset_;
};

// What the formats read with this reader hold differently.
struct ReaderRules {
  // How many arrays and objects may be open at once.
  std::size_t maxDepth;
  // The description of a leading surrogate escape that no second `\u` escape follows.
  const char* unpairedSurrogate;
};

class StrictReader {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  StrictReader(std::string_view text, ReaderRules rules) : text_(text), rules_(rules) {}

  // The kind of the next value; refuses the end of the text.
  Kind peek();
  // Consumes a null when one comes next.
  bool skipNull();

  std::string readString();
  std::int64_t readI64();
  std::uint32_t readU32();
  std::uint64_t readU64();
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
  // Skips the next value and gives its text as written.
  std::string_view skipValueText();
  // Refuses anything but whitespace after the value.
  void finish();

  [[noreturn]] void fail(const std::string& description) const;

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
  std::uint64_t readUnsigned(std::uint64_t max, std::string_view expected);
  // With `keep` false the string is only checked; its text is not kept.
  std::string readStringToken(bool keep = true);
  std::uint32_t readHex4();
  void appendEscape(std::string& out);
  void appendUtf8Sequence(std::string& out);
  std::string takeDescription();
  [[noreturn]] void failInvalidType(std::string_view expected);
  [[noreturn]] void failHere(const std::string& description);

  std::string_view text_;
  ReaderRules rules_;
  std::size_t pos_ = 0;
  // One flag per open array or object: no member read yet.
  std::vector<bool> first_;
};

// Reads one whole text with `read(StrictReader&)`, refusing anything after the value: the
// value, or the placed refusal with the offset where the reader stopped.
template <class Read>
auto readWhole(std::string_view text, ReaderRules rules, Read read)
    -> Result<decltype(read(std::declval<StrictReader&>()))> {
  StrictReader in(text, rules);
  try {
    auto value = read(in);
    in.finish();
    return value;
  } catch (const Refusal& refusal) {
    return refusal.failure();
  }
}

}  // namespace kalverin::json
