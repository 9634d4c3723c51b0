// Fixture-type archive commands: listing, member reading, the simplified
// description, and the primitive models shipped with the program.
#pragma once

#include <string>

#include "commands/command.h"
#include "zip/zip_reader.h"

namespace kalverin {

CommandFamily gdtfCommands();

// The answer of `parse_gdtf_file` for a description already read as valid UTF-8.
Answer simplifiedAnswer(std::string_view descriptionXml);

// The archive's description.xml, checked to be valid UTF-8 text. Fails with NotFound when the
// archive has none it can open, else with the reason it cannot be read.
Result<zip::Bytes> descriptionText(const zip::ZipReader& reader);

}  // namespace kalverin
