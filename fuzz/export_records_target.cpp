#include "json/strict_reader.h"
#include "mvr/export_records.h"
#include "targets.h"

namespace kalverin::fuzz {

Outcome readExportRecords(std::string_view input) {
  try {
    mvr::readShowData(input);
    return Outcome::Read;
  } catch (const json::Refusal&) {
    return Outcome::Refused;
  }
}

}  // namespace kalverin::fuzz
