// Helpers for command tests: calling a command of a family with arguments built
// from a JSON object the way the dispatcher decodes them, and test files.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/command.h"
#include "temp_folder.h"

namespace kalverin::testing {

// The application handle of a test that needs none of it.
class NoApp : public AppHandle {
 public:
  std::filesystem::path resourceDir() const override { return {}; }
  std::optional<std::string> pickFolder() override { return std::nullopt; }
};

inline Answer runCommand(const CommandFamily& family, const std::string& name, const Json& json,
                         AppHandle* app = nullptr) {
  const auto spec = std::find_if(family.begin(), family.end(), [&](const CommandSpec& c) { return c.name == name; });
  if (spec == family.end()) throw std::invalid_argument("no command " + name);
  Args args;
  for (const auto& arg : spec->args) {
    switch (arg.kind) {
      case ArgKind::Text:
      case ArgKind::Path:
        args.set(arg.key, json.at(arg.key).get<std::string>());
        break;
      case ArgKind::OptionalText:
        if (json.contains(arg.key) && !json.at(arg.key).is_null()) args.set(arg.key, json.at(arg.key).get<std::string>());
        break;
      case ArgKind::TextList:
        args.set(arg.key, json.at(arg.key).get<std::vector<std::string>>());
        break;
      case ArgKind::Bytes: {
        const auto list = json.at(arg.key).get<std::vector<std::uint8_t>>();
        args.set(arg.key, SealedBytes::copyOf(std::string(list.begin(), list.end())));
        break;
      }
      case ArgKind::App: {
        static NoApp none;
        args.set(arg.key, app ? app : static_cast<AppHandle*>(&none));
        break;
      }
      default:
        throw std::invalid_argument("argument kind not supported by the test runner");
    }
  }
  return spec->run(args);
}

}  // namespace kalverin::testing
