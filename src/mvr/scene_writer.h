// Writes GeneralSceneDescription.xml from the export records, line by line
// from fixed templates: the layout, indents included, is the file's content.
#pragma once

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

// Writes the document and gives what of the show it could not write, one text
// per object or field. Throws SceneRefusal for a matrix that is not four groups
// of three finite numbers.
std::vector<std::string> writeSceneDescription(const ShowData& show, TextSink& out);

}  // namespace kalverin::mvr
