// Writes GeneralSceneDescription.xml from the export records, line by line
// from fixed templates: the layout, indents included, is the file's content.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "mvr/export_records.h"
#include "mvr/text_sink.h"

namespace kalverin::mvr {

// An object the scene description cannot hold at all; the text names it.
class SceneRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WrittenScene {
  // What of the show could not be written, one text per object or field.
  std::vector<std::string> notWritten;
  // The text of our own records' member (see own_records.h); none when nothing needs one.
  std::optional<std::string> ownRecords;
};

// Writes the document. Throws SceneRefusal for a matrix that is not four groups of
// three finite numbers.
WrittenScene writeSceneDescription(const ShowData& show, TextSink& out);

}  // namespace kalverin::mvr
