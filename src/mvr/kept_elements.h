// Elements of a scene description that the show does not model, kept as the file
// wrote them so that they are written back in their place.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "xml/xml_reader.h"

namespace kalverin::mvr {

// An archive member a kept element names (a gobo image, a source file).
struct KeptMember {
  std::string name;
  // Its file in the models folder; none when the import did not unpack it.
  std::optional<std::string> file;
};

struct KeptElement {
  std::string name;
  std::string xml;  // start tag to end tag, as written
  std::vector<KeptMember> members;
};

// The element whose start the reader reported last, taken as written and passed over;
// nothing when the text ends or breaks inside it (the reader then says so again).
std::optional<KeptElement> takeElement(xml::PullReader& reader, std::string_view text, const xml::Event& start);

// Whether `xml` is exactly one well-formed element of that name, with nothing around it
// but white space.
bool isOneElement(std::string_view xml, std::string_view name);

// `xml` without its comments, processing instructions and document type declaration, which
// XML readers that other programs use refuse or stop at; `removed` tells whether it held any.
std::string withoutExtraMarkup(std::string_view xml, bool& removed);

// Every member name the elements name.
void addMemberNames(const std::vector<KeptElement>& elements, std::set<std::string>& names);

// Sets each member's file to what `placed` answers for its name.
void placeMembers(std::vector<KeptElement>& elements,
                  const std::function<std::optional<std::string>(const std::string&)>& placed);

}  // namespace kalverin::mvr
