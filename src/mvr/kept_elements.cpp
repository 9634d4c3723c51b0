#include "mvr/kept_elements.h"

#include <algorithm>

#include "mvr/xml_values.h"

namespace kalverin::mvr {
namespace {

using xml::EventKind;

void addMember(KeptElement& element, std::string name) {
  if (name.empty()) return;
  const auto same = [&](const KeptMember& member) { return member.name == name; };
  if (std::none_of(element.members.begin(), element.members.end(), same)) element.members.push_back({name, {}});
}

// Its attributes are sound and every reference in them is one XML knows without a declaration.
bool selfContainedTag(const xml::PullReader& reader) {
  std::string scratch;
  if (reader.attributeError()) return false;
  for (const auto& attribute : reader.attributes())
    if (!xml::unescape(attribute.raw, attribute.offset, scratch)) return false;
  return true;
}

}  // namespace

std::optional<KeptElement> takeElement(xml::PullReader& reader, std::string_view text, const xml::Event& start) {
  KeptElement element{std::string(start.name), {}, {}};
  const std::size_t from = start.offset;
  // A gobo's text names its image; a source of type File names its file.
  bool namesMember = start.name == "Gobo";
  for (std::size_t depth = start.kind == EventKind::Start ? 1 : 0; depth > 0;) {
    const xml::Event& event = reader.next();
    switch (event.kind) {
      case EventKind::Eof:
      case EventKind::Error: return std::nullopt;
      case EventKind::Start:
        ++depth;
        namesMember = event.name == "Source" && read_attr(reader, "type") == "File";
        break;
      case EventKind::End:
        --depth;
        namesMember = false;
        break;
      case EventKind::Text:
        if (namesMember) addMember(element, decodedText(event.text, event.offset));
        namesMember = false;
        break;
      default: namesMember = false;
    }
  }
  element.xml = std::string(text.substr(from, reader.position() - from));
  return element;
}

bool isOneElement(std::string_view xml, std::string_view name) {
  xml::PullReader reader(xml);
  std::string decoded;
  std::size_t depth = 0;
  for (bool first = true;; first = false) {
    const xml::Event& event = reader.next();
    if (first && (event.name != name || (event.kind != EventKind::Start && event.kind != EventKind::Empty))) return false;
    // After the element only the end of the text may follow.
    if (!first && depth == 0) return event.kind == EventKind::Eof;
    switch (event.kind) {
      case EventKind::Start:
        ++depth;
        if (!selfContainedTag(reader)) return false;
        break;
      case EventKind::Empty:
        if (!selfContainedTag(reader)) return false;
        break;
      case EventKind::End: --depth; break;
      case EventKind::Text:
        if (!xml::unescape(event.text, event.offset, decoded)) return false;
        break;
      case EventKind::Eof:
      case EventKind::Error: return false;
      default: break;
    }
  }
}

std::string withoutExtraMarkup(std::string_view xml, bool& removed) {
  xml::PullReader reader(xml, true);
  std::string out;
  removed = false;
  // White space waits for what follows it. Markup taken out takes the white space before it
  // along, and before an end tag the white space after it too, so an element left empty is
  // closed without text (its schema may allow none).
  std::string pending;
  bool takenOut = false;
  const auto takeOut = [&] {
    removed = takenOut = true;
    pending.clear();
  };
  // Between two events lie white space and what the reader passes over (comments, a DOCTYPE).
  const auto gap = [&](std::size_t from, std::size_t to) {
    const std::string_view between = xml.substr(from, to - from);
    const auto first = between.find('<');
    if (first == std::string_view::npos) {
      pending += between;
      return;
    }
    takeOut();
    pending += between.substr(between.rfind('>') + 1);
  };
  std::size_t from = 0;
  for (const xml::Event* event = &reader.next(); event->kind != EventKind::Eof && event->kind != EventKind::Error;
       event = &reader.next()) {
    gap(from, event->offset);
    from = reader.position();
    if (event->kind == EventKind::Instruction) {
      takeOut();
      continue;
    }
    if (!(event->kind == EventKind::End && takenOut)) out += pending;
    pending.clear();
    out.append(xml.substr(event->offset, from - event->offset));
    takenOut = false;
  }
  gap(from, xml.size());
  return out + pending;
}

void addMemberNames(const std::vector<KeptElement>& elements, std::set<std::string>& names) {
  for (const auto& element : elements)
    for (const auto& member : element.members) names.insert(member.name);
}

void placeMembers(std::vector<KeptElement>& elements,
                  const std::function<std::optional<std::string>(const std::string&)>& placed) {
  for (auto& element : elements)
    for (auto& member : element.members) member.file = placed(member.name);
}

}  // namespace kalverin::mvr
