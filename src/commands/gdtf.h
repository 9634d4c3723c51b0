// Fixture-type archive commands: listing, member reading, the simplified
// description, and the primitive models shipped with the program.
#pragma once

#include "commands/command.h"

namespace kalverin {

CommandFamily gdtfCommands();

// The answer of `parse_gdtf_file` for a description already read as valid UTF-8.
Answer simplifiedAnswer(std::string_view descriptionXml);

}  // namespace kalverin
