/*
 * Reads export records, writes a scene description from them and pulls that text through the XML
 * reader. Either refusal is ordinary, but malformed output is thrown as a fault.
 */
#include <stdexcept>

#include "mvr/export_records.h"
#include "mvr/scene_writer.h"
#include "targets.h"
#include "xml/xml_reader.h"

namespace kalverin::fuzz {

Outcome readExportRecords(std::string_view input) {
  const auto show = mvr::readShowData(input);
  if (!show) return Outcome::Refused;
  mvr::StringSink out;
  if (!mvr::writeSceneDescription(*show, out)) return Outcome::Refused;
  xml::PullReader reader(out.text());
  // An Error event throws, so the loop ends at Eof or there.
  for (auto kind = reader.next().kind; kind != xml::EventKind::Eof; kind = reader.next().kind)
    if (kind == xml::EventKind::Error)
      throw std::logic_error("the scene description written is not well-formed: " + reader.error().message());
  return Outcome::Read;
}

}  // namespace kalverin::fuzz
