/*
 * Turns the JSON payload of a command call into the typed values its spec declares, or into one
 * message naming the argument that failed. decodeArgs walks the specs in order, and decodeArg
 * settles where each value comes from: the payload, the shell's services, or a null standing in
 * for an absent optional. decodeValue then picks the decoder for the kind and wraps its result as
 * the matching alternative. Failures travel back as results, and the first one ends the decoding.
 * The call's bytes and the services are passed down by reference, and the decoders keep no state
 * between calls.
 */
#include "lib/arg_decoding.h"

#include <cmath>
#include <limits>

#include "commands/nul_free_path.h"

namespace kalverin {

namespace {

constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr const char* kChannelKey = "__channel";

std::string expectedInteger(std::uint64_t max) { return "an integer from 0 to " + std::to_string(max); }

// The leading space lets this follow "invalid type" or "invalid value" directly, while an empty
// `where` leaves no gap.
std::string at(std::size_t index) { return " at index " + std::to_string(index); }

// Reports only the JSON type: a string at position 2 of a byte list gives "invalid type at index
// 2: string, expected an integer from 0 to 255".
Failure invalidType(const Json& value, const std::string& expected, const std::string& where = "") {
  return {"invalid type" + where + ": " + value.type_name() + ", expected " + expected, std::nullopt};
}

Failure invalidValue(const Json& value, const std::string& expected, const std::string& where = "") {
  return {"invalid value" + where + ": " + value.dump() + ", expected " + expected, std::nullopt};
}

// A whole JSON number from 0 to max, whether the reader stored it as an integer or a float.
Result<std::uint64_t> wholeNumber(const Json& value, std::uint64_t max, const std::string& where = "") {
  const std::string expected = expectedInteger(max);
  if (!value.is_number()) return invalidType(value, expected, where);
  // Tested before is_number_integer, which is also true for unsigned numbers; read as signed, one
  // above the int64 range would not keep its value.
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > max) return invalidValue(value, expected, where);
    return n;
  }
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    // The sign is tested before the cast, which would turn -1 into 18446744073709551615.
    if (n < 0 || static_cast<std::uint64_t>(n) > max) return invalidValue(value, expected, where);
    return static_cast<std::uint64_t>(n);
  }
  const auto d = value.get<double>();
  // A float passes only when it is whole and in range: with max 255, 3.0 gives 3, while 3.5 and
  // 256.0 are refused. The range test also keeps the cast below defined.
  if (d < 0 || d > static_cast<double>(max) || std::floor(d) != d) return invalidValue(value, expected, where);
  return static_cast<std::uint64_t>(d);
}

Result<std::string> text(const Json& value, const std::string& where = "") {
  if (!value.is_string()) return invalidType(value, "a string", where);
  return value.get<std::string>();
}

Result<std::string> path(const Json& value) {
  Result<std::string> given = text(value);
  if (given && holdsNul(*given)) return invalidValue(value, kPathWithoutNul);
  return given;
}

Result<std::optional<std::string>> optionalText(const Json& value, bool isPath) {
  // A null gives an empty optional; decodeArg relies on this by passing a null for a key that is
  // absent.
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string()) return invalidType(value, "a string or null");
  if (!isPath) return std::optional<std::string>(value.get<std::string>());
  Result<std::string> given = path(value);
  if (!given) return given.failure();
  return std::optional<std::string>(std::move(*given));
}

Result<std::vector<std::string>> textList(const Json& value) {
  if (!value.is_array()) return invalidType(value, "a list of strings");
  std::vector<std::string> list;
  list.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // The first item that is not a string refuses the whole list, and its index goes into the
    // message.
    Result<std::string> item = text(value[i], at(i));
    if (!item) return item.failure();
    list.push_back(std::move(*item));
  }
  return list;
}

Result<std::optional<SealedBytes>> bytes(const Json& value, const std::optional<SealedBytes>& callBytes) {
  // The marker is looked for before the list form, since it stands for bytes that came beside the
  // JSON, not in it.
  if (isBytesMarker(value)) {
    if (!callBytes) return Failure{"the value stands for the call's bytes, but the call carries none", std::nullopt};
    return callBytes;
  }
  if (!value.is_array()) return invalidType(value, "a list of integers from 0 to 255");
  std::string list;
  list.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const Result<std::uint64_t> byte = wholeNumber(value[i], 255, at(i));
    if (!byte) return byte.failure();
    // wholeNumber has held the value to 0 to 255, so the narrowing keeps all eight bits, even
    // where char is signed and 200 reads as negative.
    list.push_back(static_cast<char>(*byte));
  }
  Result<SealedBytes> copied = SealedBytes::copyOf(list);
  if (!copied) return copied.failure();
  return std::optional<SealedBytes>(std::move(*copied));
}

Result<std::uint32_t> u32(const Json& value) {
  const Result<std::uint64_t> n = wholeNumber(value, kU32Max);
  if (!n) return n.failure();
  return static_cast<std::uint32_t>(*n);
}

Result<Json> record(const ArgSpec& spec, const Json& value) {
  // The check only accepts or refuses; what it returns on success is dropped, and the command gets
  // the JSON unchanged. A spec without a check takes any JSON value.
  if (spec.check)
    if (auto checked = spec.check(value); !checked) return checked.failure();
  return value;
}

Result<std::shared_ptr<ProgressChannel>> channel(const Json& value, const DispatcherServices& services) {
  const auto id = value.is_object() ? value.find(kChannelKey) : value.end();
  // The order matters: `id` is dereferenced only once it is known not to be the end. Unlike
  // wholeNumber, this takes no float, so an id of 7.0 is refused.
  if (!value.is_object() || id == value.end() || !id->is_number_unsigned()) return invalidType(value, "a message channel");
  return services.openChannel(id->get<std::uint64_t>());
}

// The value of kind K as the argument's alternative, so the command's field always finds
// the type it declared.
template <ArgKind K>
Result<ArgValue> as(Result<typename ArgType<K>::type> decoded) {
  if (!decoded) return decoded.failure();
  return ArgValue(std::in_place_type<typename ArgType<K>::type>, std::move(*decoded));
}

Result<ArgValue> decodeValue(const ArgSpec& spec, const Json& value, const std::optional<SealedBytes>& callBytes,
                             const DispatcherServices& services) {
  switch (spec.kind) {
    case ArgKind::Text:
      return as<ArgKind::Text>(text(value));
    case ArgKind::OptionalText:
      return as<ArgKind::OptionalText>(optionalText(value, false));
    case ArgKind::OptionalPath:
      return as<ArgKind::OptionalPath>(optionalText(value, true));
    case ArgKind::TextList:
      return as<ArgKind::TextList>(textList(value));
    case ArgKind::Path:
      return as<ArgKind::Path>(path(value));
    case ArgKind::Bytes:
      return as<ArgKind::Bytes>(bytes(value, callBytes));
    case ArgKind::U32:
      return as<ArgKind::U32>(u32(value));
    case ArgKind::Record:
      return as<ArgKind::Record>(record(spec, value));
    case ArgKind::Channel:
      return as<ArgKind::Channel>(channel(value, services));
    case ArgKind::App:
      // This kind and the next ignore `value`; decodeArg passes them a null.
      return as<ArgKind::App>(services.app);
    case ArgKind::GdtfSession:
      return as<ArgKind::GdtfSession>(services.session);
  }
  // Reached only by a kind without a case above, so a new kind needs its case there and its type
  // in ArgType.
  return Failure{"unknown argument kind", std::nullopt};
}

bool isOptional(ArgKind kind) { return kind == ArgKind::OptionalText || kind == ArgKind::OptionalPath; }

bool isFilledByShell(ArgKind kind) { return kind == ArgKind::App || kind == ArgKind::GdtfSession; }

// Decodes one argument from the payload, or gives the reason it cannot be.
Result<ArgValue> decodeArg(const std::string& command, const ArgSpec& spec, const Json& payload,
                           const std::optional<SealedBytes>& callBytes, const DispatcherServices& services) {
  // A default-built Json is null. Being static, it can be handed on by reference without building
  // one per argument.
  static const Json absent;
  // Comes before the payload's shape is looked at, so a command that takes only such arguments
  // also works with a payload that is not an object.
  if (isFilledByShell(spec.kind)) return decodeValue(spec, absent, callBytes, services);
  if (!payload.is_object()) {
    return Failure{"command " + command + " expected a value for key " + spec.key +
                       " but the IPC call used a bytes payload",
                   std::nullopt};
  }
  const auto value = payload.find(spec.key);
  // A key present with null counts as given: an optional becomes empty, but a required text fails
  // with "invalid type", not as a missing key.
  if (value != payload.end()) return decodeValue(spec, *value, callBytes, services);
  if (isOptional(spec.kind)) return decodeValue(spec, absent, callBytes, services);
  return Failure{"command " + command + " missing required key " + spec.key, std::nullopt};
}

}  // namespace

std::string invalidArgs(const std::string& key, const CommandSpec& command, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command.name + "`: " + reason;
}

Result<ArgValues> decodeArgs(const CommandSpec& command, const Json& payload,
                             const std::optional<SealedBytes>& callBytes, const DispatcherServices& services) {
  ArgValues values;
  values.reserve(command.args.size());
  // Values are appended in spec order, so the value at index i belongs to command.args[i]; no
  // partial list is returned.
  for (const auto& spec : command.args) {
    Result<ArgValue> value = decodeArg(command.name, spec, payload, callBytes, services);
    // Only the reason's text is carried over, wrapped with the key and the command's name.
    if (!value) return Failure{invalidArgs(spec.key, command, value.failure().detail), std::nullopt};
    values.push_back(std::move(*value));
  }
  return values;
}

}  // namespace kalverin
