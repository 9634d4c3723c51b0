#include "mvr/temporary_name.h"

#include <uuid/uuid.h>

#include "mvr/archive_names.h"
#include "text/utf8_sequence.h"

namespace kalverin::mvr {

std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
  uuid_t id;
  uuid_generate_random(id);
  char text[37];
  uuid_unparse_lower(id, text);
  const std::string suffix = std::string(".") + text + ".tmp";
  // A name near the limit is cut so that its temporary name fits too.
  const std::string name = target.filename().string();
  return target.parent_path() / (std::string(text::utf8Prefix(name, kFileNameLimit - suffix.size())) + suffix);
}

}  // namespace kalverin::mvr
