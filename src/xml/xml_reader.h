// A small XML pull reader: elements, attributes and text in document order.
// Comments, processing instructions, the XML declaration and a DOCTYPE are
// passed over (a DOCTYPE's entities are never expanded), processing instructions
// too unless asked for; a UTF-8 byte-order
// mark at the start is skipped; every end tag must match its open element, and
// elements nest at most kMaxDepth deep (as libxml2 allows by default), so no
// reader above keeps state for a pathological depth.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "text/result.h"

namespace kalverin::xml {

inline constexpr std::size_t kMaxDepth = 256;

enum class Status {
  UnexpectedEnd,       // the text ends inside a tag, comment, section or declaration
  BadName,             // an element or attribute name is malformed
  BadAttribute,        // an attribute without "=" or quotes, or with "<" in its value
  DuplicateAttribute,  // the same attribute name twice in one tag
  BadReference,        // an unknown entity or a malformed character reference
  BadMarkup,           // "<!" that starts no comment, section or DOCTYPE
  EndTagMismatch,      // an end tag that does not close the open element
  UnmatchedEndTag,     // an end tag with no element open
  TooDeep,             // an element nested deeper than kMaxDepth
};

struct XmlError {
  Status status;
  std::size_t offset;  // byte offset in the input
  std::string detail;
  // The reader's description of the fault.
  std::string message() const;
  // The fault as a reader above gives it: the description, at its offset, Malformed.
  Failure failure() const { return Failure{message(), offset, FailureStatus::Malformed}; }
};

struct Attribute {
  std::string_view name;  // as written, with any prefix
  std::string_view raw;   // the value as written, references not yet replaced
  std::size_t offset;     // of the value
  // Without its prefix, except for a namespace declaration ("xmlns:g").
  std::string_view localName() const;
};

enum class EventKind { Start, Empty, End, Text, CData, Instruction, Eof, Error };

struct Event {
  EventKind kind = EventKind::Eof;
  std::string_view name;  // Start, Empty, End: the element name as written; Instruction: its target
  // Text: trimmed of white space, never blank, references not yet replaced; CData: as written;
  // Instruction: what follows the target and its white space
  std::string_view text;
  std::size_t offset = 0;
  std::string_view localName() const;
};

// The name without its namespace prefix: "gdtf:Geometry" gives "Geometry".
std::string_view localPart(std::string_view name);

// `raw` with its predefined entities and character references replaced: `raw` itself when it
// holds none, else the text written into `scratch`. `offset` is where `raw` starts in the
// input, for the failure.
Result<std::string_view, XmlError> unescape(std::string_view raw, std::size_t offset, std::string& scratch);

class PullReader {
 public:
  // `input` must outlive the reader and the views it hands out.
  explicit PullReader(std::string_view input, bool reportInstructions = false);

  // The next event; after Eof or Error it keeps giving the same.
  const Event& next();
  // Set when the last event is Error.
  const XmlError& error() const { return *error_; }

  // Of the last Start or Empty event: its well-formed attributes in order, and
  // the first malformed or repeated one (which is left out of the list).
  const std::vector<Attribute>& attributes() const { return attributes_; }
  const std::optional<XmlError>& attributeError() const { return attributeError_; }

  // The byte offset just past the last event.
  std::size_t position() const { return pos_; }

  // After a Start event: passes over everything up to its end tag.
  // Returns false on Eof or Error before it.
  bool skipElement();

 private:
  const Event& fail(Status status, std::size_t offset, std::string detail);
  const Event& emit(EventKind kind, std::string_view name, std::string_view text, std::size_t offset);
  bool skipPast(std::string_view terminator, const char* what, std::size_t start);
  bool skipDoctype(std::size_t start);
  const Event& readEndTag(std::size_t start);
  const Event& readStartTag(std::size_t start);
  void readAttributes(std::string_view region, std::size_t regionOffset);
  void noteAttributeError(Status status, std::size_t offset, std::string detail);

  const Event& readInstruction(std::size_t start);

  std::string_view input_;
  bool reportInstructions_;
  std::size_t pos_ = 0;
  std::vector<std::string_view> open_;
  std::vector<Attribute> attributes_;
  std::unordered_set<std::string_view> seenNames_;
  std::optional<XmlError> attributeError_;
  std::optional<XmlError> error_;
  Event event_;
};

}  // namespace kalverin::xml
