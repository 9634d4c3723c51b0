/*
 * Walks a JSON text once from front to back without building a tree: the caller asks for the value
 * it expects next, and a value of another type goes to refuseType, which reads enough of it to
 * name it. pos_, depth_ and first_ carry the state between calls. All nesting levels share first_,
 * so a container must be drained through nextKey or nextElement, with every value read or skipped
 * in between. Offending characters are consumed before refuse is called, because it derives the
 * line and column from pos_.
 */
#include "commands/strict_json_reader.h"

#include <algorithm>

namespace kalverin {

namespace {

// 128 containers may be open at once; opening the 129th is refused.
constexpr int kMaxDepth = 128;

bool startsNumber(char c) { return c == '-' || (c >= '0' && c <= '9'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Encodes one code point as UTF-8, six bits to each continuation byte: 0x20AC becomes E2 82 AC.
void appendCodePoint(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

void StrictJsonReader::refuse(const std::string& description) const {
  auto consumed = text_.substr(0, std::min(pos_, text_.size()));
  auto line = 1 + std::count(consumed.begin(), consumed.end(), '\n');
  auto lastBreak = consumed.rfind('\n');
  auto column = lastBreak == std::string_view::npos ? consumed.size() : consumed.size() - lastBreak - 1;
  throw JsonRefusal(description + " at line " + std::to_string(line) + " column " + std::to_string(column));
}

// Skips white space but leaves the token itself unread, so calling it again gives the same
// character. The end of the text gives '\0'.
char StrictJsonReader::peekToken() {
  while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
    ++pos_;
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

// Called once for each opened container; the matching decrement is where nextKey or nextElement
// reads the closing bracket.
void StrictJsonReader::enter() {
  if (++depth_ > kMaxDepth) refuse("recursion limit exceeded");
}

void StrictJsonReader::beginObject(const char* expected) {
  if (peekToken() != '{') refuseType(expected);
  ++pos_;
  enter();
  first_ = true;
}

// Consumes the separating comma, the key and its colon, so the caller must read or skip the value
// before calling again. Repeated keys are handed out each time they occur.
std::optional<std::string> StrictJsonReader::nextKey() {
  char c = peekToken();
  if (c == '}' && first_) {
    ++pos_;
    --depth_;
    // The enclosing container uses the same flag: cleared here, it makes that container expect a
    // comma or its own end next, even after an empty object.
    first_ = false;
    return std::nullopt;
  }
  if (!first_) {
    if (c == '}') {
      ++pos_;
      --depth_;
      return std::nullopt;
    }
    if (c == '\0') refuse("EOF while parsing an object");
    ++pos_;
    if (c != ',') refuse("expected `,` or `}`");
    c = peekToken();
    // Only reached after a comma, so a closing brace here means that no key followed it.
    if (c == '}') {
      ++pos_;
      refuse("trailing comma");
    }
  }
  first_ = false;
  if (c == '\0') refuse("EOF while parsing an object");
  if (c != '"') {
    ++pos_;
    refuse("key must be a string");
  }
  std::string key = string();
  c = peekToken();
  if (c == '\0') refuse("EOF while parsing an object");
  ++pos_;
  if (c != ':') refuse("expected `:`");
  return key;
}

void StrictJsonReader::beginArray() {
  if (peekToken() != '[') refuseType("a sequence");
  ++pos_;
  enter();
  first_ = true;
}

// Leaves the reader in front of the element without checking that one is there: for "[,]" it gives
// true, and the read of the element then refuses the comma.
bool StrictJsonReader::nextElement() {
  char c = peekToken();
  if (c == ']') {
    ++pos_;
    --depth_;
    first_ = false;
    return false;
  }
  if (c == '\0') refuse("EOF while parsing a list");
  if (!first_) {
    ++pos_;
    if (c != ',') refuse("expected `,` or `]`");
    if (peekToken() == ']') {
      ++pos_;
      refuse("trailing comma");
    }
  }
  first_ = false;
  return true;
}

std::string StrictJsonReader::string() {
  if (peekToken() != '"') refuseType("a string");
  ++pos_;
  std::string out;
  for (;;) {
    if (pos_ >= text_.size()) refuse("EOF while parsing a string");
    // Unsigned, because a plain char may be signed and bytes from 0x80 up would then pass the test
    // for control characters below.
    unsigned char c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return out;
    }
    if (c == '\\') {
      ++pos_;
      appendEscape(out);
    } else if (c < 0x20) {
      // Raw control characters are not allowed inside a string: a line break has to be written as
      // an escape.
      ++pos_;
      refuse("control character (\\u0000-\\u001F) found while parsing a string");
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++pos_;
    } else {
      appendUtf8Sequence(out);
    }
  }
}

void StrictJsonReader::appendEscape(std::string& out) {
  if (pos_ >= text_.size()) refuse("EOF while parsing a string");
  char c = text_[pos_++];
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
    default: refuse("invalid escape");
  }
  unsigned cp = hex4();
  // The second half of a surrogate pair cannot stand first.
  if (cp >= 0xDC00 && cp <= 0xDFFF) refuse("lone leading surrogate in hex escape");
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    if (text_.substr(pos_, 2) != "\\u") refuse("lone leading surrogate in hex escape");
    pos_ += 2;
    unsigned low = hex4();
    if (low < 0xDC00 || low > 0xDFFF) refuse("lone leading surrogate in hex escape");
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  appendCodePoint(out, cp);
}

unsigned StrictJsonReader::hex4() {
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos_ >= text_.size()) refuse("EOF while parsing a string");
    char c = text_[pos_++];
    // 16 marks a character that is no hex digit, as real digits end at 15.
    unsigned digit = isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 16;
    if (digit == 16) refuse("invalid escape");
    value = value * 16 + digit;
  }
  return value;
}

// Copies one well-formed UTF-8 sequence of two to four bytes, or refuses.
void StrictJsonReader::appendUtf8Sequence(std::string& out) {
  // Gives 0 past the end, which is below every accepted range, so a sequence cut off by the end of
  // the text is refused without reading beyond it.
  auto byte = [&](std::size_t at) { return at < text_.size() ? static_cast<unsigned char>(text_[at]) : 0u; };
  unsigned lead = byte(pos_);
  // Leads 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 only code points
  // beyond U+10FFFF, so they get length 0.
  std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  // Four leads narrow the range of the second byte: E0 and F0 to shut out overlong forms, ED to
  // shut out surrogates, and F4 to stay within U+10FFFF.
  unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  bool valid = length != 0 && byte(pos_ + 1) >= low && byte(pos_ + 1) <= high;
  for (std::size_t i = 2; valid && i < length; ++i) valid = byte(pos_ + i) >= 0x80 && byte(pos_ + i) <= 0xBF;
  if (!valid) {
    ++pos_;
    refuse("invalid unicode code point");
  }
  out.append(text_.substr(pos_, length));
  pos_ += length;
}

bool StrictJsonReader::boolean() {
  char c = peekToken();
  if (c != 't' && c != 'f') refuseType("a boolean");
  expectLiteral(c == 't' ? "true" : "false");
  return c == 't';
}

bool StrictJsonReader::null() {
  if (peekToken() != 'n') return false;
  expectLiteral("null");
  return true;
}

// Compares only the literal's own length: in "nullx" the "x" stays unread and is met by the next
// call.
void StrictJsonReader::expectLiteral(std::string_view literal) {
  for (char expected : literal) {
    if (pos_ >= text_.size()) refuse("EOF while parsing a value");
    if (text_[pos_++] != expected) refuse("expected ident");
  }
}

// Gives the number's text unconverted, as a view into the input. The caller must have seen
// startsNumber hold at pos_, since the first character is read without a bounds check.
std::string_view StrictJsonReader::numberText() {
  std::size_t start = pos_;
  auto digits = [&] {
    std::size_t from = pos_;
    while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
    // At least one digit is needed at each of the places that call this, so "-", "1." and "1e+"
    // are refused.
    if (pos_ == from) {
      if (pos_ >= text_.size()) refuse("EOF while parsing a value");
      ++pos_;
      refuse("invalid number");
    }
  };
  if (text_[pos_] == '-') ++pos_;
  // A leading zero stands alone: "012" gives "0" and leaves "12" for the next call to refuse.
  if (pos_ < text_.size() && text_[pos_] == '0') {
    ++pos_;
  } else {
    digits();
  }
  if (pos_ < text_.size() && text_[pos_] == '.') {
    ++pos_;
    digits();
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    digits();
  }
  return text_.substr(start, pos_ - start);
}

std::uint64_t StrictJsonReader::unsignedInt(std::uint64_t max, const char* expected) {
  if (!startsNumber(peekToken())) refuseType(expected);
  std::string_view number = numberText();
  std::string shown = "`" + std::string(number) + "`, expected " + expected;
  // Decided by the notation, not the value: "1.0" and "1e3" are refused although they are whole,
  // and "-0" is refused below for its sign.
  if (number.find_first_of(".eE") != std::string_view::npos) refuse("invalid type: floating point " + shown);
  if (number.front() == '-') refuse("invalid value: integer " + shown);
  std::uint64_t value = 0;
  for (char c : number) {
    std::uint64_t digit = c - '0';
    // Tested before multiplying, so the limit is caught without computing a larger value. With max
    // 255, "255" passes as 25 > 250 / 10 is false, while "256" is refused as 25 > 249 / 10 = 24.
    if (value > (max - digit) / 10) refuse("invalid value: integer " + shown);
    value = value * 10 + digit;
  }
  return value;
}

// Skipped values are still checked in full by the same methods that read them, and the depth limit
// bounds the recursion.
void StrictJsonReader::skipValue() {
  char c = peekToken();
  if (c == '{') {
    beginObject("");
    while (nextKey()) skipValue();
  } else if (c == '[') {
    beginArray();
    while (nextElement()) skipValue();
  } else if (c == '"') {
    string();
  } else if (startsNumber(c)) {
    numberText();
  } else if (c == 't' || c == 'f') {
    boolean();
  } else if (c == 'n') {
    null();
  } else {
    // Every valid start was handled above, so this ends in "expected value" or the end-of-text
    // refusal, and the empty description is not shown.
    refuseType("");
  }
}

void StrictJsonReader::refuseType(const char* expected) {
  std::string found;
  char c = peekToken();
  if (c == '\0') refuse("EOF while parsing a value");
  if (c == '"') {
    // Scalars are read whole, so the message can quote them and the column points at their end. A
    // malformed one is refused with its own message instead. Containers give up only their opening
    // bracket.
    found = "string \"" + string() + "\"";
  } else if (startsNumber(c)) {
    std::string_view number = numberText();
    bool whole = number.find_first_of(".eE") == std::string_view::npos;
    found = std::string(whole ? "integer `" : "floating point `") + std::string(number) + "`";
  } else if (c == 't' || c == 'f') {
    found = std::string("boolean `") + (boolean() ? "true" : "false") + "`";
  } else if (c == 'n') {
    expectLiteral("null");
    found = "null";
  } else if (c == '{' || c == '[') {
    ++pos_;
    found = c == '{' ? "map" : "sequence";
  } else {
    ++pos_;
    refuse("expected value");
  }
  refuse("invalid type: " + found + ", expected " + expected);
}

void StrictJsonReader::finish() {
  if (peekToken() == '\0') return;
  ++pos_;
  refuse("trailing characters");
}

}  // namespace kalverin
