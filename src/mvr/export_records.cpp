/*
 * Turns JSON into show records with one table of Field entries per record type. readShowData gives
 * readShow to json::readWhole; readShow and the record readers under it hand their tables to
 * readFields, which matches keys or array positions to entries and calls each matched entry's read
 * function, so child objects recurse through function pointers. Faults on that path go through
 * StrictReader::fail. readEmbedEntries goes another way: its value is already decoded, so it
 * inspects the Json nodes itself and returns the first Failure. Table order is part of the format,
 * because array-form records are read by position.
 */
#include "mvr/export_records.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <stdexcept>

#include "json/descriptions.h"
#include "json/strict_reader.h"

namespace kalverin::mvr {
namespace {

using Json = nlohmann::ordered_json;
using json::invalidLength;
using json::invalidType;
using json::StrictReader;

constexpr json::ReaderRules kShowRules{127, "unexpected end of hex escape"};

// One key of a record: its name, whether it must be present, and how its value is read.
template <class T>
struct Field {
  const char* key;
  bool required;
  // A plain function pointer, so that the tables can be constexpr; the set templates below are
  // instantiated once per member to supply it.
  void (*read)(StrictReader&, T&);
};

// Takes the record type out of a member pointer: &MvrColor::x has type double MvrColor::*, which
// gives MvrColor. The primary template has no body, so anything but a member pointer fails to
// compile.
template <class M>
struct MemberOf;
template <class T, class V>
struct MemberOf<V T::*> {
  using Record = T;
};
template <auto Member>
using RecordOf = typename MemberOf<decltype(Member)>::Record;

template <class Read>
auto readList(StrictReader& in, Read read) {
  // The element type follows from what `read` returns. An empty array gives an empty list; null is
  // not skipped here as it is in setOptional, so it reaches beginArray like any other value.
  std::vector<decltype(read(in))> list;
  in.beginArray("a sequence");
  while (in.nextElement()) list.push_back(read(in));
  return list;
}

template <auto Member, auto Read>
void setValue(StrictReader& in, RecordOf<Member>& record) {
  record.*Member = Read(in);
}

template <auto Member, auto Read>
void setOptional(StrictReader& in, RecordOf<Member>& record) {
  // Null leaves the member as the fresh record had it, the same outcome as an absent key.
  if (!in.skipNull()) record.*Member = Read(in);
}

template <auto Member, auto Read>
void setList(StrictReader& in, RecordOf<Member>& record) {
  record.*Member = readList(in, Read);
}

// A record is an object of its keys or an array of its values in key order.
template <class T>
T readFields(StrictReader& in, std::span<const Field<T>> fields, std::string_view name) {
  const std::size_t N = fields.size();
  const std::string expected = "struct " + std::string(name);
  // Value-initialised, so keys that do not occur keep the member defaults.
  T record{};
  if (in.peek() == StrictReader::Kind::Array) {
    in.beginArray(expected);
    std::size_t count = 0;
    while (in.nextElement()) {
      // Must come before the table is indexed: at count == N there is no entry left to read with.
      if (count == N) in.fail("trailing characters");
      fields[count++].read(in, record);
    }
    // Looking at the first unread entry is enough because each table lists its required keys
    // before its optional ones. With the three MvrAddress entries, [1,2] stops at count 2, where
    // breakId is optional, and passes; [1] stops at count 1, where address is required, and fails.
    // A required entry placed after an optional one would break this.
    if (count < N && fields[count].required)
      in.fail(invalidLength(count, expected + " with " + std::to_string(N) + " elements"));
    return record;
  }
  in.beginObject(expected);
  // One bit per table entry, which is why the callers assert at compile time that a table has at
  // most 64.
  std::bitset<64> seen;
  while (auto key = in.nextKey()) {
    std::size_t index = 0;
    while (index < N && *key != fields[index].key) ++index;
    // Unknown keys are passed over before the duplicate check, so repeating one is no fault.
    if (index == N) {
      in.skipValue();
      continue;
    }
    if (seen[index]) in.fail(json::duplicateField(*key));
    seen[index] = true;
    fields[index].read(in, record);
  }
  // Runs after the whole object is read, so key order in the text does not matter; the first
  // missing key in table order is the one reported.
  for (std::size_t i = 0; i < N; ++i)
    if (fields[i].required && !seen[i]) in.fail(json::missingField(fields[i].key));
  return record;
}

template <class T, std::size_t N>
T readRecord(StrictReader& in, const Field<T> (&fields)[N], std::string_view name) {
  static_assert(N <= 64);
  return readFields(in, std::span<const Field<T>>(fields), name);
}

// Free functions with one shape, because setValue, setOptional and setList take their reader as a
// template argument and call it as Read(in).
std::string readText(StrictReader& in) { return in.readString(); }
std::int64_t readI64(StrictReader& in) { return in.readI64(); }
std::uint32_t readU32(StrictReader& in) { return in.readU32(); }
double readF64(StrictReader& in) { return in.readF64(); }
bool readBool(StrictReader& in) { return in.readBool(); }

// One instance per property index, so the table can hold it as a plain function pointer. The visit
// finds the member's type at compile time for each alternative; a value type other than string,
// int64 or bool ends in the readF64 branch.
template <std::size_t I>
void readListedProperty(StrictReader& in, MvrData& record) {
  std::visit(
      [&](auto member) {
        using Value = typename std::remove_reference_t<decltype(record.*member)>::value_type;
        if (in.skipNull()) return;
        if constexpr (std::is_same_v<Value, std::string>) record.*member = readText(in);
        else if constexpr (std::is_same_v<Value, std::int64_t>) record.*member = readI64(in);
        else if constexpr (std::is_same_v<Value, bool>) record.*member = readBool(in);
        else record.*member = readF64(in);
      },
      kObjectProperties[I].member);
}

// The record keys of the listed properties, after the record's own.
template <std::size_t N, std::size_t... I>
constexpr std::array<Field<MvrData>, N + sizeof...(I)> withListedProperties(const Field<MvrData> (&own)[N],
                                                                              std::index_sequence<I...>) {
  std::array<Field<MvrData>, N + sizeof...(I)> fields{};
  std::copy(std::begin(own), std::end(own), fields.begin());
  // Only the pointer of recordKey is kept, not its length, so each name has to end in a NUL. The
  // order of kObjectProperties sets the array positions: after the 17 own entries, element 17 of
  // an array-form record goes to property 0.
  const Field<MvrData> listed[] = {{kObjectProperties[I].recordKey.data(), false, readListedProperty<I>}...};
  std::copy(std::begin(listed), std::end(listed), fields.begin() + N);
  return fields;
}

// Keys are compared case for case, so "y" and "Y" are two fields; an object with only "x" and "y"
// fails for the missing "Y".
MvrColor readMvrColor(StrictReader& in) {
  static constexpr Field<MvrColor> fields[] = {
      {"x", true, setValue<&MvrColor::x, readF64>},
      {"y", true, setValue<&MvrColor::y, readF64>},
      {"Y", true, setValue<&MvrColor::Y, readF64>},
  };
  return readRecord(in, fields, "MvrColor");
}

MvrAddress readMvrAddress(StrictReader& in) {
  static constexpr Field<MvrAddress> fields[] = {
      {"universe", true, setValue<&MvrAddress::universe, readU32>},
      {"address", true, setValue<&MvrAddress::address, readU32>},
      {"breakId", false, setOptional<&MvrAddress::breakId, readU32>},
  };
  return readRecord(in, fields, "MvrAddress");
}

GeometryPart readGeometryPart(StrictReader& in) {
  static constexpr Field<GeometryPart> fields[] = {
      {"fileName", true, setValue<&GeometryPart::fileName, readText>},
      {"matrix", false, setOptional<&GeometryPart::matrix, readText>},
  };
  return readRecord(in, fields, "GeometryPart");
}

// Positions and classes share one type and one table; Name only changes what the fault texts call
// the record.
template <const char* Name>
NamedEntry readNamedEntry(StrictReader& in) {
  static constexpr Field<NamedEntry> fields[] = {
      {"uuid", true, setValue<&NamedEntry::uuid, readText>},
      {"name", true, setValue<&NamedEntry::name, readText>},
  };
  return readRecord(in, fields, Name);
}
// Named arrays, because a string literal cannot be a template argument itself.
constexpr char kPositionEntry[] = "PositionEntry";
constexpr char kClassEntry[] = "ClassEntry";

VideoSource readVideoSource(StrictReader& in) {
  static constexpr Field<VideoSource> fields[] = {
      {"value", true, setValue<&VideoSource::value, readText>},
      {"linkedGeometry", true, setValue<&VideoSource::linkedGeometry, readText>},
      {"type", false, setOptional<&VideoSource::type, readText>},
  };
  return readRecord(in, fields, "VideoSource");
}

KeptXml readKeptXml(StrictReader& in) {
  static constexpr Field<KeptXml> fields[] = {
      {"name", true, setValue<&KeptXml::name, readText>},
      {"xml", true, setValue<&KeptXml::xml, readText>},
  };
  return readRecord(in, fields, "KeptXml");
}

Projection readProjection(StrictReader& in) {
  static constexpr Field<Projection> fields[] = {
      {"source", true, setValue<&Projection::source, readText>},
      {"scaleHandling", false, setOptional<&Projection::scaleHandling, readText>},
  };
  return readRecord(in, fields, "Projection");
}

// Declared ahead because the table below names it for "children", while its own body needs that
// table.
MvrData readMvrData(StrictReader& in);

constexpr Field<MvrData> kOwnMvrDataFields[] = {
    {"type", true, setValue<&MvrData::type, readText>},
    {"uuid", true, setValue<&MvrData::uuid, readText>},
    {"name", true, setValue<&MvrData::name, readText>},
    {"matrix", true, setValue<&MvrData::matrix, readText>},
    {"children", false, setList<&MvrData::children, readMvrData>},
    {"addresses", false, setList<&MvrData::addresses, readMvrAddress>},
    {"layerColor", false, setOptional<&MvrData::layerColor, readText>},
    {"length", false, setOptional<&MvrData::length, readF64>},
    {"classColor", false, setOptional<&MvrData::classColor, readText>},
    {"classVisible", false, setOptional<&MvrData::classVisible, readBool>},
    {"geometryFile", false, setOptional<&MvrData::geometryFile, readText>},
    {"geometries", false, setList<&MvrData::geometries, readGeometryPart>},
    {"color", false, setOptional<&MvrData::color, readMvrColor>},
    {"sources", false, setList<&MvrData::sources, readVideoSource>},
    {"projections", false, setList<&MvrData::projections, readProjection>},
    {"kept", false, setList<&MvrData::kept, readKeptXml>},
    {"drawnRecord", false, setOptional<&MvrData::drawnRecord, readText>},
};

MvrData readMvrData(StrictReader& in) {
  static constexpr auto fields =
      withListedProperties(kOwnMvrDataFields, std::make_index_sequence<kObjectProperties.size()>());
  // readFields is called directly here, past readRecord and its assertion, so the limit is checked
  // again. It leaves room for 47 listed properties beside the 17 own ones.
  static_assert(fields.size() <= 64);
  return readFields(in, std::span<const Field<MvrData>>(fields), "MvrData");
}

ShowData readShow(StrictReader& in) {
  static constexpr Field<ShowData> fields[] = {
      {"name", true, setValue<&ShowData::name, readText>},
      {"objects", true, setList<&ShowData::objects, readMvrData>},
      {"positions", false, setList<&ShowData::positions, readNamedEntry<kPositionEntry>>},
      {"classes", false, setList<&ShowData::classes, readNamedEntry<kClassEntry>>},
      {"kept", false, setList<&ShowData::kept, readKeptXml>},
  };
  return readRecord(in, fields, "ShowData");
}

// Words the value that was found for the "invalid type" texts; an integer 5 becomes "integer `5`".
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return json::unexpectedFloat(value.get<double>());
    case Json::value_t::string: return json::unexpectedString(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    default: return "map";
  }
}

Failure embedFailure(std::string detail) { return {std::move(detail), std::nullopt}; }

// The two texts of an entry, the first fault found in reading order.
Result<EmbedEntry> embedEntry(const Json* archiveName, const Json* sourcePath) {
  // Both pointers must be set; the callers make sure both texts exist first.
  for (const Json* text : {archiveName, sourcePath}) {
    if (!text->is_string()) return embedFailure(invalidType(describe(*text), "a string"));
  }
  return EmbedEntry{archiveName->get<std::string>(), sourcePath->get<std::string>()};
}

Result<EmbedEntry> readEmbedEntry(const Json& entry) {
  if (entry.is_object()) {
    // Both keys are looked up before either type is checked, so {"archiveName":5} is reported as
    // lacking sourcePath, not as a wrong type. Other keys are ignored.
    const auto archiveName = entry.find("archiveName");
    if (archiveName == entry.end()) return embedFailure(json::missingField("archiveName"));
    const auto sourcePath = entry.find("sourcePath");
    if (sourcePath == entry.end()) return embedFailure(json::missingField("sourcePath"));
    return embedEntry(&*archiveName, &*sourcePath);
  }
  if (!entry.is_array()) return embedFailure(invalidType(describe(entry), "struct EmbedEntry"));
  if (entry.size() < 2) return embedFailure(invalidLength(entry.size(), "struct EmbedEntry with 2 elements"));
  // The texts are checked before the surplus: [1,"a","b"] fails for its first element's type,
  // ["a","b","c"] for its length of 3.
  Result<EmbedEntry> read = embedEntry(&entry[0], &entry[1]);
  if (read && entry.size() > 2) return embedFailure(invalidLength(entry.size(), "fewer elements in array"));
  return read;
}

}  // namespace

Result<ShowData> readShowData(std::string_view text) { return json::readWhole(text, kShowRules, readShow); }

// All or nothing: the first entry that does not read ends the call with its failure, and the
// entries before it are dropped. An empty array gives an empty list.
Result<std::vector<EmbedEntry>> readEmbedEntries(const Json& value) {
  if (!value.is_array()) return embedFailure(invalidType(describe(value), "a sequence"));
  std::vector<EmbedEntry> entries;
  entries.reserve(value.size());
  for (const Json& entry : value) {
    Result<EmbedEntry> read = readEmbedEntry(entry);
    if (!read) return read.failure();
    entries.push_back(std::move(*read));
  }
  return entries;
}

}  // namespace kalverin::mvr
