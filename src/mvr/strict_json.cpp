/*
 * Reads JSON text in one forward pass without building a tree: pos_ is the single cursor, and each
 * typed read peeks at the first character of the next value before consuming it. Arrays and
 * objects are opened by enter, which pushes a flag onto first_, and stepped through by nextMember,
 * which checks the commas and pops the flag at the closing bracket. The caller has to consume each
 * value before asking for the next member, and calls finish after the outermost one. Refusals
 * leave as a JsonRefusal thrown by fail, which works out line and column from pos_.
 */
#include "mvr/strict_json.h"

#include <charconv>
#include <limits>

namespace kalverin::mvr {
namespace {

// The 128th nested array or object is refused, which also bounds the recursion of skipValue.
constexpr std::size_t kMaxDepth = 127;

// The first byte carries the length marker and the top bits, each further byte six more bits: 0xE9
// becomes C3 A9. Surrogates are not checked for here; appendEscape has already joined or refused
// them.
void appendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string invalidType(std::string_view unexpected, std::string_view expected) {
  return "invalid type: " + std::string(unexpected) + ", expected " + std::string(expected);
}

std::string invalidLength(std::size_t found, std::string_view expected) {
  return "invalid length " + std::to_string(found) + ", expected " + std::string(expected);
}

std::string unexpectedFloat(double value) {
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string text(buffer, end);
  // The shortest form of a whole number has no fraction, so 5.0 prints as 5 and gets its .0 back.
  // The n in the set leaves inf and nan as they are.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return "floating point `" + text + "`";
}

std::string unexpectedString(std::string_view value) { return "string \"" + std::string(value) + "\""; }

// Counts newlines from the start of the text, so the reads have to maintain nothing but pos_. The
// column is the number of bytes, not characters, consumed on the current line.
void StrictJsonReader::fail(const std::string& description) const {
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  throw JsonRefusal(description + " at line " + std::to_string(line) + " column " +
                    std::to_string(pos_ - lineStart));
}

// For a character that was looked at but not yet consumed: stepping over it makes the column point
// at it. In `[1 2]` the 2 has index 3 and is reported at column 4. Code that has already consumed
// the offending character calls fail instead.
void StrictJsonReader::failHere(const std::string& description) {
  if (pos_ < text_.size()) ++pos_;
  fail(description);
}

void StrictJsonReader::skipWhitespace() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos_;
  }
}

// Gives '\0' at the end of the text but also for a real NUL byte, so callers tell the two apart by
// pos_.
char StrictJsonReader::peekChar() {
  skipWhitespace();
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

// Decides by the first character alone; a misspelt word or a lone minus is refused later, by the
// method that consumes the value.
StrictJsonReader::Kind StrictJsonReader::peek() {
  skipWhitespace();
  if (pos_ >= text_.size()) fail("EOF while parsing a value");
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

void StrictJsonReader::expectWord(std::string_view word) {
  for (char c : word) {
    if (pos_ >= text_.size()) fail("EOF while parsing a value");
    if (text_[pos_] != c) failHere("expected ident");
    ++pos_;
  }
}

bool StrictJsonReader::skipNull() {
  if (peek() != Kind::Null) return false;
  expectWord("null");
  return true;
}

// Reads a scalar to describe it, then rewinds so that the refusal is placed at the value's start.
// A malformed scalar throws its own syntax error here, in place of the type error. Arrays and
// objects are named without being read.
std::string StrictJsonReader::describeNext() {
  const std::size_t start = pos_;
  std::string text;
  switch (peek()) {
    case Kind::Null: text = "null"; break;
    case Kind::Bool: text = text_[pos_] == 't' ? "boolean `true`" : "boolean `false`"; break;
    case Kind::String: text = unexpectedString(readStringToken()); break;
    case Kind::Array: text = "sequence"; break;
    case Kind::Object: text = "map"; break;
    case Kind::Number: {
      const Number n = readNumber();
      if (n.form == Number::Float) text = unexpectedFloat(n.f);
      else text = "integer `" + (n.form == Number::Signed ? std::to_string(n.i) : std::to_string(n.u)) + "`";
      break;
    }
  }
  pos_ = start;
  return text;
}

void StrictJsonReader::failInvalidType(std::string_view expected) {
  std::string description = invalidType(describeNext(), expected);
  failHere(description);
}

// Expects pos_ on a minus or a digit. The grammar is checked by hand first because from_chars
// would accept forms that JSON forbids, such as 01.
StrictJsonReader::Number StrictJsonReader::readNumber() {
  const std::size_t start = pos_;
  bool negative = false;
  bool integral = true;
  if (text_[pos_] == '-') {
    negative = true;
    ++pos_;
  }
  auto digits = [&] {
    if (pos_ >= text_.size()) fail("EOF while parsing a value");
    if (!isDigit(text_[pos_])) failHere("invalid number");
    while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
  };
  if (pos_ < text_.size() && text_[pos_] == '0') {
    ++pos_;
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
  // An integer that does not fit 64 bits falls through to double: 18446744073709551616 becomes a
  // Float, which the integer reads then refuse by type. Signed is used for negative integers only,
  // so 5 is Unsigned.
  if (integral && !negative && std::from_chars(first, last, n.u).ec == std::errc()) {
    n.form = Number::Unsigned;
  } else if (integral && negative && std::from_chars(first, last, n.i).ec == std::errc()) {
    n.form = Number::Signed;
  } else if (std::from_chars(first, last, n.f).ec != std::errc()) {
    fail("number out of range");
  }
  return n;
}

std::uint32_t StrictJsonReader::readHex4() {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos_ >= text_.size()) fail("EOF while parsing a string");
    const char c = text_[pos_];
    int digit = -1;
    if (isDigit(c)) digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) failHere("invalid escape");
    value = value * 16 + static_cast<std::uint32_t>(digit);
    ++pos_;
  }
  return value;
}

void StrictJsonReader::appendEscape(std::string& out) {
  if (pos_ >= text_.size()) fail("EOF while parsing a string");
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
  if (code >= 0xDC00 && code <= 0xDFFF) fail("lone leading surrogate in hex escape");
  if (code >= 0xD800 && code <= 0xDBFF) {
    // Near the end of the text substr gives a shorter view, so a pair that is cut off fails this
    // comparison too.
    if (text_.substr(pos_, 2) != "\\u") fail("unexpected end of hex escape");
    pos_ += 2;
    const std::uint32_t low = readHex4();
    if (low < 0xDC00 || low > 0xDFFF) fail("lone leading surrogate in hex escape");
    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
  }
  appendUtf8(out, code);
}

std::string StrictJsonReader::readStringToken() {
  ++pos_;  // the opening quote
  std::string out;
  while (true) {
    if (pos_ >= text_.size()) fail("EOF while parsing a string");
    // The byte is consumed before it is judged, hence fail and not failHere below. The unsigned
    // cast keeps bytes from 0x80 up, the parts of multi-byte UTF-8 characters, from passing for
    // control characters where char is signed.
    const char c = text_[pos_++];
    if (c == '"') return out;
    if (c == '\\') {
      appendEscape(out);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      fail("control character (\\u0000-\\u001F) found while parsing a string");
    } else {
      out += c;
    }
  }
}

std::string StrictJsonReader::readString() {
  if (peek() != Kind::String) failInvalidType("a string");
  return readStringToken();
}

// 1.0 and 1e2 are refused although they are whole, because a fraction or exponent makes the number
// a Float.
std::int64_t StrictJsonReader::readI64() {
  if (peek() != Kind::Number) failInvalidType("i64");
  const std::size_t start = pos_;
  const Number n = readNumber();
  if (n.form == Number::Signed) return n.i;
  if (n.form == Number::Unsigned && n.u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return static_cast<std::int64_t>(n.u);
  // failInvalidType reads the value again to describe it, so the cursor has to be back at its
  // start.
  pos_ = start;
  if (n.form == Number::Float) failInvalidType("i64");
  fail("invalid value: integer `" + std::to_string(n.u) + "`, expected i64");
}

std::uint32_t StrictJsonReader::readU32() {
  if (peek() != Kind::Number) failInvalidType("u32");
  const std::size_t start = pos_;
  const Number n = readNumber();
  if (n.form == Number::Unsigned && n.u <= std::numeric_limits<std::uint32_t>::max())
    return static_cast<std::uint32_t>(n.u);
  if (n.form == Number::Float) {
    pos_ = start;
    failInvalidType("u32");
  }
  // A negative or too large integer has the right type but a wrong value: -1 ends here, while 1.5
  // was refused above as an invalid type.
  const std::string value = n.form == Number::Signed ? std::to_string(n.i) : std::to_string(n.u);
  fail("invalid value: integer `" + value + "`, expected u32");
}

// Integers are accepted as well; beyond 2^53 the conversion may round them.
double StrictJsonReader::readF64() {
  if (peek() != Kind::Number) failInvalidType("f64");
  const Number n = readNumber();
  if (n.form == Number::Unsigned) return static_cast<double>(n.u);
  if (n.form == Number::Signed) return static_cast<double>(n.i);
  return n.f;
}

bool StrictJsonReader::readBool() {
  if (peek() != Kind::Bool) failInvalidType("a boolean");
  const bool value = text_[pos_] == 't';
  expectWord(value ? "true" : "false");
  return value;
}

void StrictJsonReader::enter(char open, std::string_view expected) {
  if (peekChar() != open) failInvalidType(expected);
  ++pos_;
  if (first_.size() >= kMaxDepth) fail("recursion limit exceeded");
  first_.push_back(true);
}

// Testing for the closing bracket first lets an empty array or object end without a case of its
// own.
bool StrictJsonReader::nextMember(char close) {
  const char c = peekChar();
  if (c == close) {
    ++pos_;
    first_.pop_back();
    return false;
  }
  // No comma is due before the first member. One that stands there, as in `[,1]`, is refused by
  // the read of the value or key that follows.
  if (first_.back()) {
    first_.back() = false;
  } else {
    if (pos_ >= text_.size()) fail(close == ']' ? "EOF while parsing a list" : "EOF while parsing an object");
    if (c != ',') failHere(close == ']' ? "expected `,` or `]`" : "expected `,` or `}`");
    ++pos_;
    if (peekChar() == close) failHere("trailing comma");
  }
  // Text ending after a comma is reported as an unfinished list or object, before the value's read
  // can give its more general message.
  if (pos_ >= text_.size()) fail(close == ']' ? "EOF while parsing a list" : "EOF while parsing an object");
  return true;
}

void StrictJsonReader::beginArray(std::string_view expected) { enter('[', expected); }

bool StrictJsonReader::nextElement() { return nextMember(']'); }

void StrictJsonReader::beginObject(std::string_view expected) { enter('{', expected); }

// Leaves the cursor just before the value, which the caller must read or skip. A repeated key is
// returned each time it occurs.
std::optional<std::string> StrictJsonReader::nextKey() {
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

// Skipped values are parsed in full, so a malformed one is refused even when the caller has no use
// for it.
void StrictJsonReader::skipValue() {
  switch (peek()) {
    case Kind::Null: expectWord("null"); return;
    case Kind::Bool: readBool(); return;
    case Kind::Number: readNumber(); return;
    case Kind::String: readStringToken(); return;
    case Kind::Array:
      beginArray("a sequence");
      while (nextElement()) skipValue();
      return;
    case Kind::Object:
      beginObject("a map");
      while (nextKey()) skipValue();
      return;
  }
}

void StrictJsonReader::finish() {
  // The position is tested too, so that a NUL byte after the value does not pass for the end of
  // the text.
  if (peekChar() != '\0' || pos_ < text_.size()) failHere("trailing characters");
}

}  // namespace kalverin::mvr
