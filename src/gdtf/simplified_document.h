// The simplified fixture-type document the front end reads: compact JSON with
// every object's keys in byte order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalverin::gdtf {

struct Simplified {
  bool ok;
  std::string text;  // the document, or "Failed to parse GDTF XML: " and the reason
};

Simplified simplify_gdtf_xml(std::string_view descriptionXml);

// Where the document's text goes, a piece at a time.
class DocumentSink {
 public:
  virtual ~DocumentSink() = default;
  virtual void write(std::string_view piece) = 0;
};

// Writes the document into `sink` once the whole description has been read; the failure
// text ("Failed to parse GDTF XML: …") when it cannot be read, and then nothing is written.
// `insideString`: written as the content of a JSON string, for an answer that carries it.
std::optional<std::string> writeSimplifiedDocument(std::string_view descriptionXml, DocumentSink& sink,
                                                   bool insideString = false);

}  // namespace kalverin::gdtf
