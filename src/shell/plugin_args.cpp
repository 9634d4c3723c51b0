/*
 * Reads one named argument at a time out of a call's JSON and checks its type. The getters build
 * on each other: raw finds the value, text and textList check it, and the path variants add the
 * NUL check on top. Each failure goes through fail, so the texts share one form. The object refers
 * to the caller's JSON and bytes and must not outlive them.
 */
#include "shell/plugin_args.h"

#include "commands/nul_free_path.h"

namespace kalverin {

const Json& OpArgs::raw(const char* key) const {
  // A static null lets a missing key be returned by reference and look the same as an explicit
  // null.
  static const Json none;
  auto it = args_.find(key);
  return it == args_.end() ? none : *it;
}

Failure OpArgs::fail(const char* key, const std::string& reason) const {
  // A missing url reads: invalid args `url` for operation `opener.open_url`: missing required key.
  return {"invalid args `" + std::string(key) + "` for operation `" + op_ + "`: " + reason, std::nullopt};
}

Result<std::string> OpArgs::text(const char* key) const {
  const Json& value = raw(key);
  if (value.is_null()) return fail(key, "missing required key");
  if (!value.is_string()) return fail(key, "expected a string");
  return value.get<std::string>();
}

Result<std::optional<std::string>> OpArgs::optionalText(const char* key) const {
  // Only absent or null counts as not given; a number here still fails in text below.
  if (raw(key).is_null()) return std::optional<std::string>();
  Result<std::string> given = text(key);
  if (!given) return given.failure();
  return std::optional<std::string>(std::move(*given));
}

Result<bool> OpArgs::flag(const char* key, bool fallback) const {
  const Json& value = raw(key);
  // The fallback stands in for a missing value only, so the string "true" is refused rather than
  // converted.
  if (value.is_null()) return fallback;
  if (!value.is_boolean()) return fail(key, "expected a boolean");
  return value.get<bool>();
}

Result<std::vector<std::string>> OpArgs::textList(const char* key) const {
  const Json& value = raw(key);
  // A missing list is null, which is no array, so it fails here too; an empty list passes.
  if (!value.is_array()) return fail(key, "expected a list of strings");
  std::vector<std::string> out;
  for (const auto& item : value) {
    // One wrong item refuses the whole list.
    if (!item.is_string()) return fail(key, "expected a list of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<std::string> OpArgs::path(const char* key) const {
  Result<std::string> given = text(key);
  // C interfaces end a path at the first NUL, so such a name could reach a different file from the
  // one checked.
  if (given && holdsNul(*given)) return fail(key, std::string("expected ") + kPathWithoutNul);
  return given;
}

Result<std::optional<std::string>> OpArgs::optionalPath(const char* key) const {
  if (raw(key).is_null()) return std::optional<std::string>();
  Result<std::string> given = path(key);
  if (!given) return given.failure();
  return std::optional<std::string>(std::move(*given));
}

Result<std::vector<std::string>> OpArgs::pathList(const char* key) const {
  Result<std::vector<std::string>> paths = textList(key);
  if (!paths) return paths;
  for (const auto& given : *paths)
    if (holdsNul(given)) return fail(key, "expected a list of paths without NUL characters");
  return paths;
}

Result<SealedBytes> OpArgs::bytes(const char* key) const {
  const Json& value = raw(key);
  // The marker is tried first, since it is an object and would fail the array test.
  if (isBytesMarker(value)) {
    if (!bytes_) return fail(key, "the value stands for the call's bytes, but the call carries none");
    return *bytes_;
  }
  if (!value.is_array()) return fail(key, "expected a list of bytes");
  std::string out;
  out.reserve(value.size());
  for (const auto& item : value) {
    // Negative and fractional numbers are not unsigned and are refused, so 255 passes while -1,
    // 1.5 and 256 fail; the range test keeps the cast from cutting a value short.
    if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255) return fail(key, "expected a list of bytes");
    out.push_back(static_cast<char>(item.get<std::uint64_t>()));
  }
  return SealedBytes::copyOf(out);
}

}  // namespace kalverin
