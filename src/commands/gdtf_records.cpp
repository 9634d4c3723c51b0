/*
 * Turns the service's JSON replies into records, and records into the JSON of the answers. Each
 * read function walks the keys of its object once, lets one Slot per known key claim the value,
 * skips the rest, and then builds the record, failing on a required key that never came. The
 * toJson overloads go the other way and show an unset field either as null or by leaving its key
 * out, depending on the record.
 */
#include "commands/gdtf_records.h"

#include "commands/optional_json.h"
#include "json/descriptions.h"
#include "json/strict_reader.h"

namespace kalverin {

namespace {

using json::StrictReader;

// Shared by the three public readers, so every kind of reply is held to the same rules.
constexpr json::ReaderRules kReplyRules{128, "lone leading surrogate in hex escape"};

// One listed key of a record while its object is read.
template <class T>
struct Slot {
  const char* key;
  std::optional<T> value;
  // Kept apart from value because a key that came with null leaves value empty; a second
  // occurrence must still count as a duplicate.
  bool seen = false;

  // True when `name` is this slot's key; its second occurrence refuses the reply.
  bool takes(const std::string& name, const StrictReader& in) {
    // A foreign key has no effect on the slot, which lets the callers chain takes with else-if
    // until one slot claims the key.
    if (name != key) return false;
    if (seen) in.fail(json::duplicateField(key));
    seen = true;
    return true;
  }
  T required(const StrictReader& in) {
    // This relies on fail not returning, since the next line uses value without another test. The
    // value is moved out there, so required is for one call per slot.
    if (!value) in.fail(json::missingField(key));
    return std::move(*value);
  }
};

// Gives the value that `read` takes from the reader, or nothing for a null.
template <class Read>
auto optionalValue(StrictReader& in, Read read) -> std::optional<decltype(read())> {
  // A null leaves the slot's value empty just as a missing key does, so the finished record does
  // not tell the two apart.
  if (in.skipNull()) return std::nullopt;
  return read();
}

template <class T, class ReadElement>
std::vector<T> readArray(StrictReader& in, ReadElement readElement) {
  // readElement must consume exactly one element, or nextElement would find the reader in the
  // middle of a value.
  std::vector<T> elements;
  in.beginArray("a sequence");
  while (in.nextElement()) elements.push_back(readElement(in));
  return elements;
}

GdtfMode readMode(StrictReader& in) {
  Slot<std::string> name{"name"};
  Slot<std::uint32_t> dmxfootprint{"dmxfootprint"};
  in.beginObject("struct GdtfMode");
  // A key that no slot claims must still have its value skipped, or the next key would be looked
  // for inside it. For example, {"name":"Basic","x":1} gives the name "Basic", passes over x and
  // leaves dmxfootprint unset.
  while (auto key = in.nextKey()) {
    if (name.takes(*key, in)) name.value = in.readString();
    else if (dmxfootprint.takes(*key, in)) dmxfootprint.value = optionalValue(in, [&] { return in.readU32(); });
    else in.skipValue();
  }
  return {name.required(in), dmxfootprint.value};
}

GdtfRevision readRevision(StrictReader& in) {
  Slot<std::uint32_t> rid{"rid"};
  Slot<std::string> fixture{"fixture"}, manufacturer{"manufacturer"}, revision{"revision"};
  Slot<std::uint64_t> creationDate{"creationDate"}, lastModified{"lastModified"};
  Slot<std::string> uploader{"uploader"}, rating{"rating"}, version{"version"}, creator{"creator"}, uuid{"uuid"};
  Slot<std::uint64_t> filesize{"filesize"};
  Slot<std::vector<GdtfMode>> modes{"modes"};
  // These lambdas read nothing until a branch below calls them, so a value is taken only after its
  // key has been claimed.
  auto text = [&] { return in.readString(); };
  auto optionalText = [&] { return optionalValue(in, text); };
  auto optionalU64 = [&] { return optionalValue(in, [&] { return in.readU64(); }); };

  in.beginObject("struct GdtfRevision");
  while (auto key = in.nextKey()) {
    // rid and the required texts are read without optionalValue, so a null there goes to readU32
    // or readString as it is instead of being taken as unset.
    if (rid.takes(*key, in)) rid.value = in.readU32();
    else if (fixture.takes(*key, in)) fixture.value = text();
    else if (manufacturer.takes(*key, in)) manufacturer.value = text();
    else if (revision.takes(*key, in)) revision.value = text();
    else if (creationDate.takes(*key, in)) creationDate.value = optionalU64();
    else if (lastModified.takes(*key, in)) lastModified.value = optionalU64();
    else if (uploader.takes(*key, in)) uploader.value = text();
    else if (rating.takes(*key, in)) rating.value = text();
    else if (version.takes(*key, in)) version.value = text();
    else if (creator.takes(*key, in)) creator.value = optionalText();
    else if (uuid.takes(*key, in)) uuid.value = optionalText();
    else if (filesize.takes(*key, in)) filesize.value = optionalU64();
    else if (modes.takes(*key, in)) modes.value = optionalValue(in, [&] { return readArray<GdtfMode>(in, readMode); });
    else in.skipValue();
  }
  // Braced initialisers run in order, so the first missing key in table order is named.
  return GdtfRevision{rid.required(in),          fixture.required(in), manufacturer.required(in),
                      revision.required(in),     creationDate.value,   lastModified.value,
                      uploader.required(in),     rating.required(in),  version.required(in),
                      creator.value,             uuid.value,           filesize.value,
                      std::move(modes.value)};
}

// Only result is required: {"result":true} is a complete reply, while {"notice":"x"} fails and
// names result as missing.
GdtfLoginResponse readLogin(StrictReader& in) {
  Slot<bool> result{"result"};
  Slot<std::string> notice{"notice"}, error{"error"};
  in.beginObject("struct GdtfLoginResponse");
  while (auto key = in.nextKey()) {
    if (result.takes(*key, in)) result.value = in.readBool();
    else if (notice.takes(*key, in)) notice.value = optionalValue(in, [&] { return in.readString(); });
    else if (error.takes(*key, in)) error.value = optionalValue(in, [&] { return in.readString(); });
    else in.skipValue();
  }
  return {result.required(in), notice.value, error.value};
}

// One revision that lacks a required key refuses the whole reply; no partial list is returned.
GdtfListResponse readList(StrictReader& in) {
  Slot<bool> result{"result"};
  Slot<std::uint64_t> timestamp{"timestamp"};
  Slot<std::vector<GdtfRevision>> list{"list"};
  Slot<std::string> error{"error"};
  in.beginObject("struct GdtfListResponse");
  while (auto key = in.nextKey()) {
    if (result.takes(*key, in)) result.value = in.readBool();
    else if (timestamp.takes(*key, in)) timestamp.value = optionalValue(in, [&] { return in.readU64(); });
    else if (list.takes(*key, in)) list.value = optionalValue(in, [&] { return readArray<GdtfRevision>(in, readRevision); });
    else if (error.takes(*key, in)) error.value = optionalValue(in, [&] { return in.readString(); });
    else in.skipValue();
  }
  // The list is moved because it may hold many revisions, each with texts of its own.
  return {result.required(in), timestamp.value, std::move(list.value), error.value};
}

// Here error is required, unlike in the login and list records: the record has nothing else to
// tell, so a body without it is refused.
ErrorResponse readError(StrictReader& in) {
  Slot<std::string> error{"error"};
  in.beginObject("struct ErrorResponse");
  while (auto key = in.nextKey()) {
    if (error.takes(*key, in)) error.value = in.readString();
    else in.skipValue();
  }
  return {error.required(in)};
}

Json toJson(const GdtfMode& mode) {
  Json json = Json::object();
  json["name"] = mode.name;
  // An unset footprint is written as null, so each mode object has both keys.
  json["dmxfootprint"] = valueOrNull(mode.dmxfootprint);
  return json;
}

// Used at two levels, for the revisions of a list and for the modes within each revision. An empty
// vector gives [] and not null.
template <class T>
Json arrayOf(const std::vector<T>& elements) {
  Json json = Json::array();
  for (const auto& element : elements) json.push_back(toJson(element));
  return json;
}

}  // namespace

// readLogin has no failure in its return type; what the reader's fail reports comes out of
// readWhole as the failed result.
Result<GdtfLoginResponse> readLoginResponse(std::string_view body) {
  return json::readWhole(body, kReplyRules, readLogin);
}

Result<GdtfListResponse> readListResponse(std::string_view body) { return json::readWhole(body, kReplyRules, readList); }

Result<ErrorResponse> readErrorResponse(std::string_view body) { return json::readWhole(body, kReplyRules, readError); }

Json toJson(const GdtfLoginResponse& response) {
  Json json = Json::object();
  json["result"] = response.result;
  // Unset fields are left out, so a reply {"result":true,"notice":null} is passed on as
  // {"result":true}.
  putIfSet(json, "notice", response.notice);
  putIfSet(json, "error", response.error);
  return json;
}

Json toJson(const GdtfRevision& revision) {
  Json json = Json::object();
  json["rid"] = revision.rid;
  json["fixture"] = revision.fixture;
  json["manufacturer"] = revision.manufacturer;
  json["revision"] = revision.revision;
  // Unset fields of a revision are written as null, so each revision object has the same thirteen
  // keys whatever the service sent.
  json["creationDate"] = valueOrNull(revision.creationDate);
  json["lastModified"] = valueOrNull(revision.lastModified);
  json["uploader"] = revision.uploader;
  json["rating"] = revision.rating;
  json["version"] = revision.version;
  json["creator"] = valueOrNull(revision.creator);
  json["uuid"] = valueOrNull(revision.uuid);
  json["filesize"] = valueOrNull(revision.filesize);
  json["modes"] = revision.modes ? arrayOf(*revision.modes) : Json(nullptr);
  return json;
}

Json toJson(const GdtfListResponse& response) {
  Json json = Json::object();
  json["result"] = response.result;
  putIfSet(json, "timestamp", response.timestamp);
  // An unset list leaves its key out, whereas unset modes in a revision become null; a list that
  // came empty is still written as [].
  if (response.list) json["list"] = arrayOf(*response.list);
  putIfSet(json, "error", response.error);
  return json;
}

// This record is not read from a reply: downloadFile fills it with filePath on success and with
// error on a refusal, so the JSON holds one of the two beside result.
Json toJson(const GdtfDownloadResponse& response) {
  Json json = Json::object();
  json["result"] = response.result;
  putIfSet(json, "filePath", response.filePath);
  putIfSet(json, "error", response.error);
  return json;
}

}  // namespace kalverin
