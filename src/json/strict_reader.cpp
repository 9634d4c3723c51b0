/*
 * Reads JSON on demand: the caller asks for the type it expects, the methods move pos_ through
 * text_, and the first mismatch throws a Refusal with its line and column. The typed readers look
 * at the kind first and then call token readers, which presume that pos_ stands on the token. A
 * container is opened with beginArray or beginObject and stepped with nextElement or nextKey until
 * that reports the end. first_ keeps one flag per open container and serves both the comma rules
 * and the depth limit. finish() is called last.
 */
#include "json/strict_reader.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "json/descriptions.h"
#include "text/utf8_append.h"
#include "text/utf8_sequence.h"

namespace kalverin::json {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void StrictReader::fail(const std::string& description) const {
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  throw Refusal(description + " at line " + std::to_string(line) + " column " + std::to_string(pos_ - lineStart),
                std::min(pos_, text_.size()));
}

// Steps over the offending character so that the column includes it: a bad first character is
// column 1. Code that has already consumed the character calls fail() directly.
void StrictReader::failHere(const std::string& description) {
  if (pos_ < text_.size()) ++pos_;
  fail(description);
}

void StrictReader::skipWhitespace() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos_;
  }
}

// The end of the text and a real zero byte both give '\0', so callers that must tell them apart
// also compare pos_ with the size.
char StrictReader::peekChar() {
  skipWhitespace();
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

StrictReader::Kind StrictReader::peek() {
  skipWhitespace();
  if (pos_ >= text_.size()) fail("EOF while parsing a value");
  // The first character alone decides the kind; a misspelt word such as "nul" is found only when
  // the value is read.
  switch (text_[pos_]) {
    case 'n': return Kind::Null;
    case 't':
    case 'f': return Kind::Bool;
    case '"': return Kind::String;
    case '[': return Kind::Array;
    case '{': return Kind::Object;
    default:
      if (text_[pos_] == '-' || isDigit(text_[pos_])) return Kind::Number;
      failHere("expected value");
  }
}

void StrictReader::expectWord(std::string_view word) {
  for (char c : word) {
    if (pos_ >= text_.size()) fail("EOF while parsing a value");
    if (text_[pos_] != c) failHere("expected ident");
    ++pos_;
  }
}

// Any other value is left unread, so the caller can go on to read it with the method it needs.
bool StrictReader::skipNull() {
  if (peek() != Kind::Null) return false;
  expectWord("null");
  return true;
}

// Consumes a scalar, or the bracket of an array or object, and describes it.
std::string StrictReader::takeDescription() {
  switch (peek()) {
    case Kind::Null: expectWord("null"); return "null";
    case Kind::Bool: return readBool() ? "boolean `true`" : "boolean `false`";
    case Kind::String: return unexpectedString(readStringToken());
    // Only the bracket is consumed and first_ is not updated, so reading cannot go on from here;
    // the caller is about to fail.
    case Kind::Array: ++pos_; return "sequence";
    case Kind::Object: ++pos_; return "map";
    case Kind::Number: break;
  }
  const Number n = readNumber();
  if (n.form == Number::Float) return unexpectedFloat(n.f);
  return "integer `" + (n.form == Number::Signed ? std::to_string(n.i) : std::to_string(n.u)) + "`";
}

void StrictReader::failInvalidType(std::string_view expected) {
  // Taking the description moves pos_, so the reported position lies just past the scalar or the
  // opening bracket.
  std::string description = invalidType(takeDescription(), expected);
  fail(description);
}

StrictReader::Number StrictReader::readNumber() {
  // pos_ must already stand on a minus or a digit, since the first access has no bounds check.
  const std::size_t start = pos_;
  bool negative = false;
  bool integral = true;
  if (text_[pos_] == '-') {
    negative = true;
    ++pos_;
  }
  auto digits = [&] {
    // At least one digit is required wherever this is called, which refuses "-", "1." and "1e".
    if (pos_ >= text_.size()) fail("EOF while parsing a value");
    if (!isDigit(text_[pos_])) failHere("invalid number");
    while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
  };
  if (pos_ < text_.size() && text_[pos_] == '0') {
    ++pos_;
    // A leading zero must be the whole integer part: "0" and "0.5" pass, "01" does not.
    if (pos_ < text_.size() && isDigit(text_[pos_])) failHere("invalid number");
  } else {
    digits();
  }
  if (pos_ < text_.size() && text_[pos_] == '.') {
    integral = false;
    ++pos_;
    digits();
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    integral = false;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    digits();
  }
  const char* first = text_.data() + start;
  const char* last = text_.data() + pos_;
  Number n{Number::Float};
  // The narrowest form that fits wins. An integer outside the 64-bit range falls through to a
  // double, so 18446744073709551616 is reported as Float.
  if (integral && !negative && std::from_chars(first, last, n.u).ec == std::errc()) {
    n.form = Number::Unsigned;
  } else if (integral && negative && std::from_chars(first, last, n.i).ec == std::errc()) {
    n.form = Number::Signed;
  } else if (std::from_chars(first, last, n.f).ec != std::errc()) {
    // Reached when a double cannot hold the number either, as with 1e400.
    fail("number out of range");
  }
  return n;
}

std::uint32_t StrictReader::readHex4() {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos_ >= text_.size()) fail("EOF while parsing a string");
    const char c = text_[pos_];
    int digit = -1;
    if (isDigit(c)) digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) failHere("invalid escape");
    // Each digit shifts the earlier ones up by four bits, so "00e9" gives 233.
    value = value * 16 + static_cast<std::uint32_t>(digit);
    ++pos_;
  }
  return value;
}

void StrictReader::appendEscape(std::string& out) {
  if (pos_ >= text_.size()) fail("EOF while parsing a string");
  // The backslash is already consumed; taking the letter here puts pos_ past it, so the failure
  // below needs no further step.
  const char c = text_[pos_++];
  switch (c) {
    case '"': out += '"'; return;
    case '\\': out += '\\'; return;
    case '/': out += '/'; return;
    case 'b': out += '\b'; return;
    case 'f': out += '\f'; return;
    case 'n': out += '\n'; return;
    case 'r': out += '\r'; return;
    case 't': out += '\t'; return;
    case 'u': break;
    default: fail("invalid escape");
  }
  std::uint32_t code = readHex4();
  // A second half of a surrogate pair cannot come first.
  if (code >= 0xDC00 && code <= 0xDFFF) fail("lone leading surrogate in hex escape");
  if (code >= 0xD800 && code <= 0xDBFF) {
    if (text_.substr(pos_, 2) != "\\u") fail(rules_.unpairedSurrogate);
    pos_ += 2;
    const std::uint32_t low = readHex4();
    if (low < 0xDC00 || low > 0xDFFF) fail("lone leading surrogate in hex escape");
    // Each half supplies ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is 0x1F600.
    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
  }
  text::appendUtf8(out, code);
}

// Copies one well-formed UTF-8 sequence, or refuses.
void StrictReader::appendUtf8Sequence(std::string& out) {
  const text::Utf8Sequence sequence = text::utf8SequenceAt(text_, pos_);
  if (!sequence.valid) failHere("invalid unicode code point");
  out.append(text_.substr(pos_, sequence.length));
  pos_ += sequence.length;
}

std::string StrictReader::readStringToken(bool keep) {
  ++pos_;  // the opening quote
  std::string out;
  while (true) {
    // A string that is only skipped passes the same checks, but its text is dropped at every turn
    // instead of growing with its length.
    if (!keep) out.clear();
    if (pos_ >= text_.size()) fail("EOF while parsing a string");
    const unsigned char c = static_cast<unsigned char>(text_[pos_]);
    // Bytes outside ASCII are taken a whole sequence at a time, so a string never holds half a
    // character.
    if (c >= 0x80) {
      appendUtf8Sequence(out);
      continue;
    }
    ++pos_;
    if (c == '"') return out;
    if (c == '\\') {
      appendEscape(out);
    } else if (c < 0x20) {
      fail("control character (\\u0000-\\u001F) found while parsing a string");
    } else if (keep) {
      out += static_cast<char>(c);
    }
  }
}

std::string StrictReader::readString() {
  if (peek() != Kind::String) failInvalidType("a string");
  return readStringToken();
}

std::int64_t StrictReader::readI64() {
  if (peek() != Kind::Number) failInvalidType("i64");
  const std::size_t start = pos_;
  const Number n = readNumber();
  if (n.form == Number::Signed) return n.i;
  // Non-negative numbers arrive as Unsigned, so they are accepted up to the largest signed value.
  if (n.form == Number::Unsigned && n.u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return static_cast<std::int64_t>(n.u);
  if (n.form == Number::Float) {
    // Going back to the start lets the failure read the number again and describe it as a floating
    // point value.
    pos_ = start;
    failInvalidType("i64");
  }
  fail("invalid value: integer `" + std::to_string(n.u) + "`, expected i64");
}

std::uint64_t StrictReader::readUnsigned(std::uint64_t max, std::string_view expected) {
  if (peek() != Kind::Number) failInvalidType(expected);
  const std::size_t start = pos_;
  const Number n = readNumber();
  // A number written with a minus is never Unsigned, so it is refused whatever `max` is.
  if (n.form == Number::Unsigned && n.u <= max) return n.u;
  if (n.form == Number::Float) {
    pos_ = start;
    failInvalidType(expected);
  }
  // The type is right but the value does not fit, so the message names a wrong value instead of a
  // wrong type.
  const std::string value = n.form == Number::Signed ? std::to_string(n.i) : std::to_string(n.u);
  fail("invalid value: integer `" + value + "`, expected " + std::string(expected));
}

std::uint32_t StrictReader::readU32() {
  return static_cast<std::uint32_t>(readUnsigned(std::numeric_limits<std::uint32_t>::max(), "u32"));
}

std::uint64_t StrictReader::readU64() { return readUnsigned(std::numeric_limits<std::uint64_t>::max(), "u64"); }

double StrictReader::readF64() {
  if (peek() != Kind::Number) failInvalidType("f64");
  const Number n = readNumber();
  // Integers are accepted as doubles; those beyond 2^53 may be rounded.
  if (n.form == Number::Unsigned) return static_cast<double>(n.u);
  if (n.form == Number::Signed) return static_cast<double>(n.i);
  return n.f;
}

bool StrictReader::readBool() {
  if (peek() != Kind::Bool) failInvalidType("a boolean");
  // One letter picks the word, and expectWord then checks all of it.
  const bool value = text_[pos_] == 't';
  expectWord(value ? "true" : "false");
  return value;
}

void StrictReader::enter(char open, std::string_view expected) {
  if (peekChar() != open) failInvalidType(expected);
  ++pos_;
  // The test comes before the push, so exactly maxDepth containers may be open: with a limit of 2,
  // the third nested one fails.
  if (first_.size() >= rules_.maxDepth) fail("recursion limit exceeded");
  first_.push_back(true);
}

// Moves to the next member of the innermost container, or closes it. The caller must have consumed
// the previous value completely, because a comma or the closing bracket is expected next.
bool StrictReader::nextMember(char close) {
  const char c = peekChar();
  // Testing for the close first lets an empty container end without a comma.
  if (c == close) {
    ++pos_;
    first_.pop_back();
    return false;
  }
  if (first_.back()) {
    first_.back() = false;
  } else {
    if (pos_ >= text_.size()) fail(close == ']' ? "EOF while parsing a list" : "EOF while parsing an object");
    if (c != ',') failHere(close == ']' ? "expected `,` or `]`" : "expected `,` or `}`");
    ++pos_;
    // A comma promises another member, so "[1,]" is refused here.
    if (peekChar() == close) failHere("trailing comma");
  }
  // Covers a text that ends right after the opening bracket as well as one that ends after a
  // comma.
  if (pos_ >= text_.size()) fail(close == ']' ? "EOF while parsing a list" : "EOF while parsing an object");
  return true;
}

void StrictReader::beginArray(std::string_view expected) { enter('[', expected); }

bool StrictReader::nextElement() { return nextMember(']'); }

void StrictReader::beginObject(std::string_view expected) { enter('{', expected); }

std::optional<std::string> StrictReader::nextKey() {
  // The container is already closed when no key is returned; otherwise pos_ ends up behind the
  // colon, ready for the value. Repeated keys are handed out as they come.
  if (!nextMember('}')) return std::nullopt;
  if (peekChar() != '"') failHere("key must be a string");
  std::string key = readStringToken();
  if (peekChar() != ':') {
    if (pos_ >= text_.size()) fail("EOF while parsing an object");
    failHere("expected `:`");
  }
  ++pos_;
  return key;
}

// One container after another rather than one call per level, so the depth the rules allow
// costs no stack.
void StrictReader::skipValue() {
  std::vector<bool> objects;  // the containers opened here, innermost last: true for an object
  do {
    // Each turn closes the innermost container or reads one value in it. For "[1,{}]" the turns
    // open the array, read 1, open the object, close it and close the array. After a close,
    // `continue` goes to the loop condition, which ends the loop once nothing is open.
    if (!objects.empty() && !(objects.back() ? nextKey().has_value() : nextElement())) {
      objects.pop_back();
      continue;
    }
    switch (peek()) {
      case Kind::Null: expectWord("null"); break;
      case Kind::Bool: readBool(); break;
      case Kind::Number: readNumber(); break;
      case Kind::String: readStringToken(false); break;
      case Kind::Array:
        // Opening through the normal path keeps first_ in step and applies the depth limit to
        // skipped values too.
        beginArray("a sequence");
        objects.push_back(false);
        break;
      case Kind::Object:
        beginObject("a map");
        objects.push_back(true);
        break;
    }
  } while (!objects.empty());
}

std::string_view StrictReader::skipValueText() {
  // Leading white space is passed before the start is noted, so the view begins at the value
  // itself; it points into text_ and is not a copy.
  skipWhitespace();
  const std::size_t start = pos_;
  skipValue();
  return text_.substr(start, pos_ - start);
}

void StrictReader::finish() {
  // The second test catches a real zero byte after the value, which peekChar alone would make look
  // like the end.
  if (peekChar() != '\0' || pos_ < text_.size()) failHere("trailing characters");
}

}  // namespace kalverin::json
