// Fixture-type archive commands: listing, member reading, the simplified
// description, and the primitive models shipped with the program.
#pragma once

#include <string>
#include <variant>

#include "commands/command.h"
#include "zip/zip_reader.h"

namespace kalverin {

CommandFamily gdtfCommands();

// The answer of `parse_gdtf_file` for a description already read as valid UTF-8.
Answer simplifiedAnswer(std::string_view descriptionXml);

// Why an archive gives no description text: it has no description.xml, or it cannot be read.
struct DescriptionTextFailure {
  bool missing;
  std::string reason;  // when it is there but cannot be read
};

// The archive's description.xml, checked to be valid UTF-8 text.
std::variant<zip::Bytes, DescriptionTextFailure> descriptionText(const zip::ZipReader& reader);

}  // namespace kalverin
