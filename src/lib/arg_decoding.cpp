#include "lib/arg_decoding.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "commands/nul_free_path.h"

namespace kalverin {

namespace {

constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr const char* kChannelKey = "__channel";

std::string expectedInteger(std::uint64_t max) { return "an integer from 0 to " + std::to_string(max); }

std::string at(std::size_t index) { return " at index " + std::to_string(index); }

[[noreturn]] void invalidType(const Json& value, const std::string& expected, const std::string& where = "") {
  throw std::invalid_argument("invalid type" + where + ": " + value.type_name() + ", expected " + expected);
}

[[noreturn]] void invalidValue(const Json& value, const std::string& expected, const std::string& where = "") {
  throw std::invalid_argument("invalid value" + where + ": " + value.dump() + ", expected " + expected);
}

// A whole JSON number from 0 to max, whether the reader stored it as an integer or a float.
std::uint64_t wholeNumber(const Json& value, std::uint64_t max, const std::string& where = "") {
  const std::string expected = expectedInteger(max);
  if (!value.is_number()) invalidType(value, expected, where);
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > max) invalidValue(value, expected, where);
    return n;
  }
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n < 0 || static_cast<std::uint64_t>(n) > max) invalidValue(value, expected, where);
    return static_cast<std::uint64_t>(n);
  }
  const auto d = value.get<double>();
  if (d < 0 || d > static_cast<double>(max) || std::floor(d) != d) invalidValue(value, expected, where);
  return static_cast<std::uint64_t>(d);
}

std::string text(const Json& value, const std::string& where = "") {
  if (!value.is_string()) invalidType(value, "a string", where);
  return value.get<std::string>();
}

std::string path(const Json& value) {
  std::string given = text(value);
  if (holdsNul(given)) invalidValue(value, kPathWithoutNul);
  return given;
}

std::vector<std::string> textList(const Json& value) {
  if (!value.is_array()) invalidType(value, "a list of strings");
  std::vector<std::string> list;
  list.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) list.push_back(text(value[i], at(i)));
  return list;
}

SealedBytes bytes(const Json& value, const std::optional<SealedBytes>& callBytes) {
  if (isBytesMarker(value)) {
    if (!callBytes) throw std::invalid_argument("the value stands for the call's bytes, but the call carries none");
    return *callBytes;
  }
  if (!value.is_array()) invalidType(value, "a list of integers from 0 to 255");
  std::string list;
  list.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) list.push_back(static_cast<char>(wholeNumber(value[i], 255, at(i))));
  return SealedBytes::copyOf(list);
}

std::shared_ptr<ProgressChannel> channel(const Json& value, const DispatcherServices& services) {
  const auto id = value.is_object() ? value.find(kChannelKey) : value.end();
  if (!value.is_object() || id == value.end() || !id->is_number_unsigned()) invalidType(value, "a message channel");
  return services.openChannel(id->get<std::uint64_t>());
}

ArgValue decodeValue(const ArgSpec& spec, const Json& value, const std::optional<SealedBytes>& callBytes,
                     const DispatcherServices& services) {
  switch (spec.kind) {
    case ArgKind::Text:
      return text(value);
    case ArgKind::OptionalText:
    case ArgKind::OptionalPath:
      if (value.is_null()) return std::monostate{};
      if (!value.is_string()) invalidType(value, "a string or null");
      return spec.kind == ArgKind::OptionalPath ? path(value) : value.get<std::string>();
    case ArgKind::TextList:
      return textList(value);
    case ArgKind::Path:
      return path(value);
    case ArgKind::Bytes:
      return bytes(value, callBytes);
    case ArgKind::U32:
      return static_cast<std::uint32_t>(wholeNumber(value, kU32Max));
    case ArgKind::Record:
      if (spec.check) spec.check(value);
      return value;
    case ArgKind::Channel:
      return channel(value, services);
    case ArgKind::App:
    case ArgKind::GdtfSession:
      break;
  }
  throw std::logic_error("argument kind filled by the shell");
}

// Decodes one argument from the payload; throws std::invalid_argument with the reason.
void decodeArg(const std::string& command, const ArgSpec& spec, const Json& payload,
               const std::optional<SealedBytes>& callBytes, const DispatcherServices& services, Args& out) {
  if (spec.kind == ArgKind::App) return out.set(Args::kAppKey, services.app);
  if (spec.kind == ArgKind::GdtfSession) return out.set(Args::kSessionKey, services.session);
  if (!payload.is_object()) {
    throw std::invalid_argument("command " + command + " expected a value for key " + spec.key +
                                " but the IPC call used a bytes payload");
  }
  const auto value = payload.find(spec.key);
  if (value == payload.end()) {
    const bool optional = spec.kind == ArgKind::OptionalText || spec.kind == ArgKind::OptionalPath;
    if (optional) return out.set(spec.key, std::monostate{});
    throw std::invalid_argument("command " + command + " missing required key " + spec.key);
  }
  out.set(spec.key, decodeValue(spec, *value, callBytes, services));
}

}  // namespace

std::string invalidArgs(const std::string& key, const CommandSpec& command, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command.name + "`: " + reason;
}

std::optional<std::string> decodeArgs(const CommandSpec& command, const Json& payload,
                                      const std::optional<SealedBytes>& callBytes, const DispatcherServices& services,
                                      Args& out) {
  for (const auto& spec : command.args) {
    const auto rejection = [&](const std::exception& reason) {
      return invalidArgs(spec.key, command, reason.what());
    };
    try {
      decodeArg(command.name, spec, payload, callBytes, services, out);
    } catch (const std::invalid_argument& reason) {
      return rejection(reason);
    } catch (const Json::exception& reason) {
      // A record check that read the value with the JSON library's own typed getters.
      return rejection(reason);
    }
  }
  return std::nullopt;
}

}  // namespace kalverin
