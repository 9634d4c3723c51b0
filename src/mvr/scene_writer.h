// Writes GeneralSceneDescription.xml from the export records, line by line
// from fixed templates: the layout, indents included, is the file's content.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mvr/export_records.h"
#include "mvr/text_sink.h"

namespace kalverin::mvr {

struct WrittenScene {
  // What of the show could not be written, one text per object or field.
  std::vector<std::string> notWritten;
  // The text of our own records' member (see own_records.h); none when nothing needs one.
  std::optional<std::string> ownRecords;
};

// Writes the document. Refuses a show with a matrix that is not four groups of three finite
// numbers, with a text naming its object; `out` then holds part of the document.
Result<WrittenScene> writeSceneDescription(const ShowData& show, TextSink& out);

}  // namespace kalverin::mvr
