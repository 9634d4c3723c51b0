// The properties of a scene object that go one to one between an element of the scene
// description, a key of the import's answer and a key of the export's records, defined once:
// the reader, the import's answer and the export's record reader walk kObjectProperties.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kalverin::mvr {

struct ObjectProperties {
  std::optional<std::string> gdtfSpec;
  std::optional<std::string> gdtfMode;
  std::optional<std::string> fixtureId;
  std::optional<std::int64_t> fixtureIdNumeric;
  std::optional<std::int64_t> unitNumber;
  std::optional<std::int64_t> customId;
  std::optional<std::int64_t> customIdType;
  std::optional<std::string> classing;
  std::optional<std::string> positionUuid;
  std::optional<std::string> focusUuid;
  std::optional<std::string> function;
  std::optional<std::string> multipatch;
  std::optional<bool> dmxInvertPan;
  std::optional<bool> dmxInvertTilt;
  std::optional<bool> castShadow;
  std::optional<std::string> childPosition;
  // Millimetres, as the file writes it.
  std::optional<double> chainLength;
};

using PropertyMember =
    std::variant<std::optional<std::string> ObjectProperties::*, std::optional<std::int64_t> ObjectProperties::*,
                 std::optional<bool> ObjectProperties::*, std::optional<double> ObjectProperties::*>;

// A text reads by its member's type: as it is, as a whole number, as a boolean ("true", "1",
// "yes" in any letter case) or as a finite number.
struct ObjectProperty {
  std::string_view element;    // in the scene description
  std::string_view answerKey;  // in the objects of `import_mvr`'s answer
  std::string_view recordKey;  // in the `MvrData` records of `export_mvr`
  PropertyMember member;
  // Whether the text names an object of the show by uuid.
  bool uuid = false;
};

inline constexpr std::array<ObjectProperty, 17> kObjectProperties{{
    {"GDTFSpec", "gdtfSpec", "gdtfSpec", &ObjectProperties::gdtfSpec},
    {"GDTFMode", "gdtfMode", "gdtfMode", &ObjectProperties::gdtfMode},
    {"FixtureID", "fixtureId", "fixtureID", &ObjectProperties::fixtureId},
    {"FixtureIDNumeric", "fixtureIdNumeric", "fixtureIDNumeric", &ObjectProperties::fixtureIdNumeric},
    {"Classing", "classing", "classing", &ObjectProperties::classing, true},
    {"UnitNumber", "unitNumber", "unitNumber", &ObjectProperties::unitNumber},
    {"Focus", "focusUuid", "focus", &ObjectProperties::focusUuid, true},
    {"Position", "positionUuid", "mvrPosition", &ObjectProperties::positionUuid, true},
    {"DMXInvertPan", "dmxInvertPan", "dmxInvertPan", &ObjectProperties::dmxInvertPan},
    {"DMXInvertTilt", "dmxInvertTilt", "dmxInvertTilt", &ObjectProperties::dmxInvertTilt},
    {"Function", "function", "function", &ObjectProperties::function},
    {"CustomId", "customId", "customId", &ObjectProperties::customId},
    {"Multipatch", "multipatch", "multipatch", &ObjectProperties::multipatch, true},
    {"CastShadow", "castShadow", "castShadow", &ObjectProperties::castShadow},
    {"CustomIdType", "customIdType", "customIdType", &ObjectProperties::customIdType},
    {"ChildPosition", "childPosition", "childPosition", &ObjectProperties::childPosition},
    {"ChainLength", "chainLength", "chainLength", &ObjectProperties::chainLength},
}};

inline const ObjectProperty* objectPropertyOf(std::string_view element) {
  for (const auto& property : kObjectProperties)
    if (property.element == element) return &property;
  return nullptr;
}

}  // namespace kalverin::mvr
