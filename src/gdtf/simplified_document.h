// The simplified fixture-type document the front end reads: compact JSON with
// every object's keys in byte order.
#pragma once

#include <string>
#include <string_view>

#include "text/result.h"

namespace kalverin::gdtf {

// The document, or the failure "Failed to parse GDTF XML: " and the reason.
Result<std::string> simplify_gdtf_xml(std::string_view descriptionXml);

// Where the document's text goes, a piece at a time.
class DocumentSink {
 public:
  virtual ~DocumentSink() = default;
  virtual void write(std::string_view piece) = 0;
};

// Writes the document into `sink` once the whole description has been read; fails ("Failed to
// parse GDTF XML: …") when it cannot be read, and then nothing is written.
// `insideString`: written as the content of a JSON string, for an answer that carries it.
Result<void> writeSimplifiedDocument(std::string_view descriptionXml, DocumentSink& sink, bool insideString = false);

}  // namespace kalverin::gdtf
