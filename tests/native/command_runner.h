// Helpers for command tests: calling a command of a family with arguments taken from a
// JSON object, and test files.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/command.h"
#include "lib/dispatcher_services.h"
#include "temp_folder.h"

namespace kalverin::testing {

// The application handle of a test that needs none of it.
class NoApp : public AppHandle {
 public:
  std::filesystem::path resourceDir() const override { return {}; }
  Result<std::optional<std::string>> pickFolder() override { return std::optional<std::string>(); }
};

// Runs the command on values taken from `json` as they are, without the dispatcher's checks,
// so a command's own guards are reached: texts and paths as strings, an absent or null
// optional text as none, numbers as given, the shell's arguments from `services`.
inline Answer runSpec(const CommandSpec& spec, const Json& json, const DispatcherServices& services) {
  ArgValues values;
  for (const auto& arg : spec.args) {
    const bool given = json.contains(arg.key) && !json.at(arg.key).is_null();
    switch (arg.kind) {
      case ArgKind::Text:
      case ArgKind::Path:
        values.emplace_back(std::in_place_type<std::string>, json.at(arg.key).get<std::string>());
        break;
      case ArgKind::OptionalText:
      case ArgKind::OptionalPath:
        values.emplace_back(given ? std::optional<std::string>(json.at(arg.key).get<std::string>()) : std::nullopt);
        break;
      case ArgKind::TextList:
        values.emplace_back(json.at(arg.key).get<std::vector<std::string>>());
        break;
      case ArgKind::Bytes: {
        const auto list = json.at(arg.key).get<std::vector<std::uint8_t>>();
        values.emplace_back(std::optional<SealedBytes>(*SealedBytes::copyOf(std::string(list.begin(), list.end()))));
        break;
      }
      case ArgKind::U32:
        values.emplace_back(json.at(arg.key).get<std::uint32_t>());
        break;
      case ArgKind::Record:
        values.emplace_back(json.at(arg.key));
        break;
      case ArgKind::Channel:
        values.emplace_back(services.openChannel(0));
        break;
      case ArgKind::App:
        values.emplace_back(services.app);
        break;
      case ArgKind::GdtfSession:
        values.emplace_back(services.session);
        break;
    }
  }
  return spec.run(std::move(values));
}

inline Answer runCommand(const CommandFamily& family, const std::string& name, const Json& json,
                         AppHandle* app = nullptr) {
  const auto spec = std::find_if(family.begin(), family.end(), [&](const CommandSpec& c) { return c.name == name; });
  if (spec == family.end()) throw std::invalid_argument("no command " + name);
  static NoApp none;
  DispatcherServices services;
  services.app = app ? app : &none;
  return runSpec(*spec, json, services);
}

}  // namespace kalverin::testing
