/*
 * Runs arbitrary input through the pull parser and calls the follow-up operations a real reader
 * would use, discarding what they produce. Text and attribute values go through unescaping, which
 * shares one buffer across the whole run. The loop ends with the reader's end or error event, or
 * with a skip that fails.
 */
#include <string>

#include "targets.h"
#include "xml/xml_reader.h"

namespace kalverin::fuzz {

Outcome readXml(std::string_view input) {
  xml::PullReader reader(input);
  std::string decoded;
  std::size_t starts = 0;
  while (true) {
    const xml::Event& event = reader.next();
    switch (event.kind) {
      case xml::EventKind::Eof: return Outcome::Read;
      case xml::EventKind::Error: reader.error().message(); return Outcome::Refused;
      case xml::EventKind::Text:
        // A failed unescape doesn't end the run; its message is built only to exercise that code
        // too.
        if (const auto text = xml::unescape(event.text, event.offset, decoded); !text) text.failure().message();
        break;
      case xml::EventKind::Start:
      case xml::EventKind::Empty:
        event.localName();
        if (const auto& error = reader.attributeError()) error->message();
        for (const auto& attribute : reader.attributes()) {
          attribute.localName();
          if (const auto value = xml::unescape(attribute.raw, attribute.offset, decoded); !value)
            value.failure().message();
        }
        // Every third element is passed over whole, as the readers skip unknown parts.
        if (event.kind == xml::EventKind::Start && ++starts % 3 == 0 && !reader.skipElement()) {
          // A false skip doesn't tell why it stopped, so the next event decides between refused
          // and read.
          if (reader.next().kind == xml::EventKind::Error) return Outcome::Refused;
          return Outcome::Read;
        }
        break;
      case xml::EventKind::End:
      case xml::EventKind::CData:
      case xml::EventKind::Instruction: break;
    }
  }
}

}  // namespace kalverin::fuzz
