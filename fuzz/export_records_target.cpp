#include "mvr/export_records.h"
#include "targets.h"

namespace kalverin::fuzz {

Outcome readExportRecords(std::string_view input) {
  return mvr::readShowData(input) ? Outcome::Read : Outcome::Refused;
}

}  // namespace kalverin::fuzz
