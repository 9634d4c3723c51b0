/*
 * Turns XML text into one event per call of next(), which looks at the bytes at pos_ and hands
 * tags and reported instructions to their own readers. Event names, texts and attributes are views
 * into the input, with references left in until a caller passes the text to unescape(). Start tags
 * push their name on open_, and an end tag must match the last one before it pops it. Structural
 * faults end the reading through fail(), while attribute faults are only noted and the tag is
 * still delivered.
 */
#include "xml/xml_reader.h"

#include <charconv>
#include <cstdint>

#include "text/utf8_append.h"

namespace kalverin::xml {
namespace {

// With this many attributes kept, the duplicate check moves from comparing with each one to the
// seenNames_ set.
constexpr std::size_t kLinearAttributeCheck = 16;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes from 0x80 up count as name characters, so names in other scripts pass without being
// decoded; whether they are valid UTF-8 is not checked here.
bool isNameStart(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Length of the name at the start of `s`, 0 when it does not start with one.
std::size_t nameLength(std::string_view s) {
  if (s.empty() || !isNameStart(s[0])) return 0;
  std::size_t n = 1;
  while (n < s.size() && isNameChar(s[n])) ++n;
  return n;
}

// Refuses surrogates and the controls below 0x20 other than tab, line feed and carriage return, so
// `&#0;` is an error.
bool isXmlChar(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// `body` is the part between `&` and `;`, and the caller has checked that it starts with `#`. Both
// "#x41" and "#65" give 65.
std::optional<std::uint32_t> characterReference(std::string_view body) {
  int base = 10;
  body.remove_prefix(1);  // '#'
  if (!body.empty() && body[0] == 'x') {
    base = 16;
    body.remove_prefix(1);
  }
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, base);
  // The digits must use up the body: "#12a" stops at the `a` and is refused. A number too large
  // for 32 bits sets ec.
  if (body.empty() || ec != std::errc() || end != body.data() + body.size() || !isXmlChar(value)) return std::nullopt;
  return value;
}

const char* predefined(std::string_view name) {
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "amp") return "&";
  if (name == "apos") return "'";
  if (name == "quot") return "\"";
  return nullptr;
}

const char* statusText(Status status) {
  switch (status) {
    case Status::UnexpectedEnd:
      return "unexpected end of input";
    case Status::BadName:
      return "malformed name";
    case Status::BadAttribute:
      return "malformed attribute";
    case Status::DuplicateAttribute:
      return "duplicate attribute";
    case Status::BadReference:
      return "bad entity or character reference";
    case Status::BadMarkup:
      return "malformed markup";
    case Status::EndTagMismatch:
      return "mismatched end tag";
    case Status::UnmatchedEndTag:
      return "end tag without an open element";
    case Status::TooDeep:
      return "elements nested too deep";
  }
  return "malformed XML";
}

}  // namespace

// The detail of a mismatch already names both tags and stands alone. Others read like "malformed
// name at byte 12: end tag without a name".
std::string XmlError::message() const {
  if (status == Status::EndTagMismatch) return detail;
  return std::string(statusText(status)) + " at byte " + std::to_string(offset) + ": " + detail;
}

// Cuts at the first colon, so "a:b:c" gives "b:c".
std::string_view localPart(std::string_view name) {
  auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Namespace declarations keep their whole name.
std::string_view Attribute::localName() const { return name.starts_with("xmlns:") ? name : localPart(name); }
std::string_view Event::localName() const { return localPart(name); }

// A result that points into `scratch` lasts only until `scratch` is changed. Each pass copies the
// stretch before the next `&` and appends the replacement, which is not scanned again: `&amp;lt;`
// gives `&lt;`.
Result<std::string_view, XmlError> unescape(std::string_view raw, std::size_t offset, std::string& scratch) {
  if (raw.find('&') == std::string_view::npos) return raw;
  scratch.clear();
  std::size_t at = 0;
  while (true) {
    auto amp = raw.find('&', at);
    // When no `&` is left, amp is npos and the count is larger than the rest, which substr cuts to
    // size.
    scratch.append(raw.substr(at, amp - at));
    if (amp == std::string_view::npos) return std::string_view(scratch);
    auto semi = raw.find(';', amp);
    if (semi == std::string_view::npos) {
      return XmlError{Status::BadReference, offset + amp, "`&` without a closing `;`"};
    }
    auto body = raw.substr(amp + 1, semi - amp - 1);
    if (!body.empty() && body[0] == '#') {
      auto code = characterReference(body);
      if (!code)
        return XmlError{Status::BadReference, offset + amp,
                        "invalid character reference `&" + std::string(body) + ";`"};
      text::appendUtf8(scratch, *code);
    } else if (const char* text = predefined(body)) {
      scratch += text;
    } else {
      return XmlError{Status::BadReference, offset + amp, "unknown entity `&" + std::string(body) + ";`"};
    }
    at = semi + 1;
  }
}

PullReader::PullReader(std::string_view input, bool reportInstructions)
    : input_(input), reportInstructions_(reportInstructions) {
  // Moves pos_ instead of trimming input_, so that offsets still count from the first byte of the
  // input.
  if (input_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

// Ends the reading: the fault is kept for error(), and the Error left in event_ makes later calls
// of next() return at once. The skip helpers call this and give false, upon which next() returns
// event_.
const Event& PullReader::fail(Status status, std::size_t offset, std::string detail) {
  error_ = XmlError{status, offset, std::move(detail)};
  pos_ = input_.size();
  return emit(EventKind::Error, {}, {}, offset);
}

// event_ is overwritten in place, so a reference from an earlier next() shows the new event; copy
// it to keep the old one.
const Event& PullReader::emit(EventKind kind, std::string_view name, std::string_view text, std::size_t offset) {
  event_ = Event{kind, name, text, offset};
  return event_;
}

const Event& PullReader::next() {
  // Without this an Error would be followed by Eof, as fail() leaves pos_ at the end. Eof repeats
  // by itself.
  if (event_.kind == EventKind::Error) return event_;
  while (pos_ < input_.size()) {
    std::size_t start = pos_;
    if (input_[pos_] != '<') {
      auto end = input_.find('<', pos_);
      if (end == std::string_view::npos) end = input_.size();
      pos_ = end;
      // The offset is that of the first byte kept: a line feed, two spaces and "ab" from byte 10
      // give "ab" at 13.
      auto first = start;
      while (first < end && isSpace(input_[first])) ++first;
      auto last = end;
      while (last > first && isSpace(input_[last - 1])) --last;
      if (first < last) return emit(EventKind::Text, {}, input_.substr(first, last - first), first);
      continue;
    }
    auto rest = input_.substr(pos_);
    // The bare `<!` test must come after those for comment, CDATA and DOCTYPE, since it matches
    // them all.
    if (rest.starts_with("<!--")) {
      if (!skipPast("-->", "comment", start)) return event_;
    } else if (rest.starts_with("<![CDATA[")) {
      auto end = input_.find("]]>", pos_ + 9);
      if (end == std::string_view::npos) return fail(Status::UnexpectedEnd, start, "CDATA section not closed");
      pos_ = end + 3;
      // An empty section still gives an event, unlike blank text.
      return emit(EventKind::CData, {}, input_.substr(start + 9, end - start - 9), start);
    } else if (rest.starts_with("<!DOCTYPE")) {
      if (!skipDoctype(start)) return event_;
    } else if (rest.starts_with("<!")) {
      return fail(Status::BadMarkup, start, "`<!` starts no comment, CDATA section or DOCTYPE");
    } else if (rest.starts_with("<?")) {
      if (!skipPast("?>", "processing instruction", start)) return event_;
      if (reportInstructions_) return readInstruction(start);
    } else if (rest.starts_with("</")) {
      return readEndTag(start);
    } else {
      return readStartTag(start);
    }
  }
  return emit(EventKind::Eof, {}, {}, input_.size());
}

// The instruction between `start` and pos_, its end already found.
const Event& PullReader::readInstruction(std::size_t start) {
  // Leaves out `<?` and `?>`: for `<?a b?>` at 0, pos_ is 7 and the body is the 3 bytes `a b`.
  const std::string_view body = input_.substr(start + 2, pos_ - start - 4);
  std::size_t end = 0;
  while (end < body.size() && !isSpace(body[end])) ++end;
  std::size_t data = end;
  while (data < body.size() && isSpace(body[data])) ++data;
  return emit(EventKind::Instruction, body.substr(0, end), body.substr(data), start);
}

bool PullReader::skipPast(std::string_view terminator, const char* what, std::size_t start) {
  // Starting two bytes in keeps the `?` of `<?>` from serving as both start and end, so the length
  // taken in readInstruction() cannot fall below zero.
  auto end = input_.find(terminator, pos_ + 2);
  if (end == std::string_view::npos) {
    fail(Status::UnexpectedEnd, start, std::string(what) + " not closed");
    return false;
  }
  pos_ = end + terminator.size();
  return true;
}

// Passes over a DOCTYPE with its internal subset; declared entities are not kept.
bool PullReader::skipDoctype(std::size_t start) {
  // A `>` ends the DOCTYPE only outside quotes, comments and brackets. In `<!DOCTYPE a [<!ENTITY b
  // "]>">]>` the quoted `]>` is jumped over, the next `>` is still inside the bracket, and the
  // last one ends it.
  int brackets = 0;
  std::size_t at = pos_ + 9;
  while (at < input_.size()) {
    char c = input_[at];
    if (c == '"' || c == '\'') {
      at = input_.find(c, at + 1);
      if (at == std::string_view::npos) break;
    } else if (input_.substr(at, 4) == "<!--") {
      at = input_.find("-->", at + 4);
      if (at == std::string_view::npos) break;
      // Together with the ++at below, this lands just past `-->`.
      at += 2;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      pos_ = at + 1;
      return true;
    }
    ++at;
  }
  fail(Status::UnexpectedEnd, start, "DOCTYPE not closed");
  return false;
}

// White space may follow the name but not precede it: `</a >` is accepted, `</ a>` is a BadName.
const Event& PullReader::readEndTag(std::size_t start) {
  std::size_t at = start + 2;
  auto length = nameLength(input_.substr(at));
  if (length == 0) return fail(Status::BadName, at, "end tag without a name");
  auto name = input_.substr(at, length);
  at += length;
  while (at < input_.size() && isSpace(input_[at])) ++at;
  if (at >= input_.size()) return fail(Status::UnexpectedEnd, start, "end tag not closed");
  if (input_[at] != '>')
    return fail(Status::BadName, at, "unexpected character in end tag `" + std::string(name) + "`");
  // Must come before the comparison, as back() needs an open element.
  if (open_.empty()) return fail(Status::UnmatchedEndTag, start, "`</" + std::string(name) + ">`");
  if (open_.back() != name) {
    return fail(Status::EndTagMismatch, start,
                "Expecting </" + std::string(open_.back()) + "> found </" + std::string(name) + ">");
  }
  open_.pop_back();
  pos_ = at + 1;
  return emit(EventKind::End, name, {}, start);
}

const Event& PullReader::readStartTag(std::size_t start) {
  std::size_t at = start + 1;
  auto length = nameLength(input_.substr(at));
  if (length == 0) return fail(Status::BadName, at, "`<` not followed by a name");
  auto name = input_.substr(at, length);
  at += length;
  // The tag ends at the first ">" outside quotes.
  std::size_t end = at;
  while (end < input_.size() && input_[end] != '>') {
    char c = input_[end];
    if (c == '"' || c == '\'') {
      end = input_.find(c, end + 1);
      if (end == std::string_view::npos) break;
    }
    ++end;
  }
  // This catches an unclosed quote too, since end is then npos.
  if (end >= input_.size()) return fail(Status::UnexpectedEnd, start, "tag `" + std::string(name) + "` not closed");
  if (at < end && !isSpace(input_[at]) && input_[at] != '/') {
    return fail(Status::BadName, at, "unexpected character after element name `" + std::string(name) + "`");
  }
  // In `<a/>`, at is 2 and end is 3, so the slash is found at 2 and the attribute region is empty.
  bool empty = input_[end - 1] == '/' && end - 1 >= at;
  readAttributes(input_.substr(at, end - at - (empty ? 1 : 0)), at);
  pos_ = end + 1;
  if (empty) return emit(EventKind::Empty, name, {}, start);
  // Empty elements have returned by now, so one may still stand inside the deepest open element.
  // With 256 open, the next start tag fails as level 257.
  if (open_.size() == kMaxDepth) {
    return fail(Status::TooDeep, start, "`" + std::string(name) + "` opens level " + std::to_string(kMaxDepth + 1));
  }
  open_.push_back(name);
  return emit(EventKind::Start, name, {}, start);
}

// The slot is cleared for each tag, so the first fault wins and later ones are dropped.
void PullReader::noteAttributeError(Status status, std::size_t offset, std::string detail) {
  if (!attributeError_) attributeError_ = XmlError{status, offset, std::move(detail)};
}

// Positions in `region` get regionOffset added, so that they count from the start of the input.
// After most faults reading goes on: `a b="1" c=2 d="3"` keeps b and d, and reports a.
void PullReader::readAttributes(std::string_view region, std::size_t regionOffset) {
  attributes_.clear();
  seenNames_.clear();
  attributeError_.reset();
  std::size_t at = 0;
  auto skipSpace = [&] {
    while (at < region.size() && isSpace(region[at])) ++at;
  };
  auto skipWord = [&] {
    while (at < region.size() && !isSpace(region[at])) ++at;
  };
  while (true) {
    skipSpace();
    if (at >= region.size()) return;
    std::size_t nameAt = at;
    auto length = nameLength(region.substr(at));
    if (length == 0) {
      noteAttributeError(Status::BadName, regionOffset + at, "attribute without a valid name");
      // The byte here starts no name, so without this step the loop would meet it again forever.
      skipWord();
      continue;
    }
    auto name = region.substr(at, length);
    at += length;
    skipSpace();
    if (at >= region.size() || region[at] != '=') {
      noteAttributeError(Status::BadAttribute, regionOffset + nameAt,
                         "attribute `" + std::string(name) + "` has no value");
      // `at` may already stand on the next attribute's name, so nothing more is skipped.
      continue;
    }
    ++at;
    skipSpace();
    if (at >= region.size() || (region[at] != '"' && region[at] != '\'')) {
      noteAttributeError(Status::BadAttribute, regionOffset + nameAt,
                         "value of attribute `" + std::string(name) + "` is not quoted");
      skipWord();
      continue;
    }
    auto close = region.find(region[at], at + 1);
    if (close == std::string_view::npos) {
      noteAttributeError(Status::BadAttribute, regionOffset + nameAt,
                         "value of attribute `" + std::string(name) + "` is not closed");
      return;
    }
    auto value = region.substr(at + 1, close - at - 1);
    std::size_t valueAt = regionOffset + at + 1;
    at = close + 1;
    if (value.find('<') != std::string_view::npos) {
      noteAttributeError(Status::BadAttribute, valueAt, "`<` in the value of attribute `" + std::string(name) + "`");
      continue;
    }
    bool repeated = false;
    if (attributes_.size() < kLinearAttributeCheck) {
      for (const auto& a : attributes_) repeated = repeated || a.name == name;
    } else {
      // Filled from the list the first time it is needed; from then on insert() both tests and
      // records a name.
      if (seenNames_.empty()) {
        for (const auto& a : attributes_) seenNames_.insert(a.name);
      }
      repeated = !seenNames_.insert(name).second;
    }
    if (repeated) {
      noteAttributeError(Status::DuplicateAttribute, regionOffset + nameAt, "`" + std::string(name) + "`");
      continue;
    }
    attributes_.push_back({name, value, valueAt});
  }
}

// Call it right after Start, while the element is still on open_; with nothing open, target would
// wrap around. Depth decides, not the name: in `<a><a></a></a>` the inner end tag leaves one
// element open and the skip goes on.
bool PullReader::skipElement() {
  std::size_t target = open_.size() - 1;
  while (true) {
    const auto& e = next();
    if (e.kind == EventKind::Eof || e.kind == EventKind::Error) return false;
    if (e.kind == EventKind::End && open_.size() == target) return true;
  }
}

}  // namespace kalverin::xml
