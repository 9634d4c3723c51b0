/*
 * Checks how the export's input becomes typed records: show data read from JSON text, and the list
 * of files to embed read from a parsed JSON value. One table pairs show texts with the refusal
 * each should give, with the place cut off, and helpers wrap a single object into a whole show to
 * keep the rows short. Other tests read a fixture with its keys filled in, check the place of a
 * refusal, and repeat the strict rules for the embed list. Records may be objects or arrays of
 * values in field order, and both forms appear throughout.
 */
#include "mvr/export_records.h"

#include <gtest/gtest.h>

#include "json/strict_reader.h"

namespace kalverin::mvr {
namespace {

using Json = nlohmann::ordered_json;

// The four fields an object cannot go without, left without braces so that a row can append more
// keys. Appending one of these four again makes a duplicate.
const std::string kRequired = R"("type":"MVRFixture","uuid":"u","name":"n","matrix":"m")";

std::string showWith(const std::string& objectJson) { return R"({"name":"s","objects":[)" + objectJson + "]}"; }

// The refusal's description without its place, or "" when the text is read.
std::string refusal(const std::string& text) {
  const auto read = readShowData(text);
  // An empty string stands for success, which lets accepted and refused texts share one table.
  if (read) return "";
  const std::string what = read.failure().detail;
  EXPECT_NE(what.find(" at line 1 column "), std::string::npos) << what;
  // Searches from the end, so only the final place is cut off, even if the description quotes
  // similar words.
  return what.substr(0, what.rfind(" at line "));
}

// Depth 0 is one object with an empty child list, which opens four levels: the show, its objects,
// the object and its children. Each further depth adds two, so 61 opens 126 levels and is read,
// while 62 opens 128 and is refused.
std::string nested(int depth) {
  std::string object = "{" + kRequired + R"(,"children":[])" + "}";
  for (int i = 0; i < depth; ++i) object = "{" + kRequired + R"(,"children":[)" + object + "]}";
  return showWith(object);
}

// Unknown keys are skipped with whatever they hold, and key names are matched by case: `Type` does
// not count as `type`. Null is accepted for an optional single value such as `color`, but not for
// a list, which has to be left out instead. Integers must be written as integers, so 101.0 is
// refused. In array form the trailing optional fields may be missing: four values are enough for
// an object, three are not. An array with too many values is refused as trailing characters.
TEST(ExportRecords, RefusesWhatTheRecordsDoNotAllow) {
  const struct {
    std::string text;
    std::string description;
  } cases[] = {
      {R"({"name":"s","objects":[]})", ""},
      {R"( {"objects":[],"name":"s","extra":{"deep":[1,{"x":null}]}} )", ""},
      {R"({"name":"s","objects":[],"positions":null})", "invalid type: null, expected a sequence"},
      {R"({"objects":[]})", "missing field `name`"},
      {R"({"name":"s"})", "missing field `objects`"},
      {R"({"name":"s","objects":[]} x)", "trailing characters"},
      {R"({"name":"s","objects":{}})", "invalid type: map, expected a sequence"},
      {R"("show")", "invalid type: string \"show\", expected struct ShowData"},
      {showWith("{" + kRequired + "}"), ""},
      {showWith("{" + kRequired + R"(,"classing":null,"color":null,"unknown":[]})"), ""},
      {showWith("{" + kRequired + R"(,"children":null})"), "invalid type: null, expected a sequence"},
      {showWith("{" + kRequired + R"(,"addresses":null})"), "invalid type: null, expected a sequence"},
      {showWith("{" + kRequired + R"(,"geometries":null})"), "invalid type: null, expected a sequence"},
      {showWith("{" + kRequired + R"(,"fixtureIDNumeric":101})"), ""},
      {showWith("{" + kRequired + R"(,"fixtureIDNumeric":101.0})"),
       "invalid type: floating point `101.0`, expected i64"},
      {showWith("{" + kRequired + R"(,"fixtureIDNumeric":"101"})"), "invalid type: string \"101\", expected i64"},
      {showWith("{" + kRequired + R"(,"unitNumber":-9223372036854775808})"), ""},
      {showWith("{" + kRequired + R"(,"unitNumber":9223372036854775808})"),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {showWith("{" + kRequired + R"(,"addresses":[{"universe":-1,"address":1}]})"),
       "invalid value: integer `-1`, expected u32"},
      {showWith("{" + kRequired + R"(,"addresses":[{"universe":4294967296,"address":1}]})"),
       "invalid value: integer `4294967296`, expected u32"},
      {showWith("{" + kRequired + R"(,"addresses":[{"universe":4294967295,"address":1}]})"), ""},
      {showWith("{" + kRequired + R"(,"addresses":[{"address":1}]})"), "missing field `universe`"},
      {showWith("{" + kRequired + R"(,"addresses":[5]})"), "invalid type: integer `5`, expected struct MvrAddress"},
      {showWith("{" + kRequired + R"(,"color":{"x":0.3,"y":0.3}})"), "missing field `Y`"},
      {showWith("{" + kRequired + R"(,"color":{"x":1,"y":0,"Y":100}})"), ""},
      {showWith("{" + kRequired + R"(,"color":true})"), "invalid type: boolean `true`, expected struct MvrColor"},
      {showWith("{" + kRequired + R"(,"dmxInvertPan":1})"), "invalid type: integer `1`, expected a boolean"},
      {showWith("{" + kRequired + R"(,"geometries":[{"matrix":"m"}]})"), "missing field `fileName`"},
      {showWith("{" + kRequired + R"(,"uuid":"again"})"), "duplicate field `uuid`"},
      {showWith(R"({"type":"MVRLayer","type":"MVRFixture","uuid":"u","name":"n","matrix":"m"})"),
       "duplicate field `type`"},
      {showWith(R"({"Type":"MVRLayer","uuid":"u","name":"n","matrix":"m"})"), "missing field `type`"},
      {showWith(R"({"type":"MVRLayer","uuid":"u","name":null,"matrix":"m"})"),
       "invalid type: null, expected a string"},
      {showWith(R"(["MVRLayer","u","n","m"])"), ""},
      {showWith(R"(["MVRLayer","u","n"])"), "invalid length 3, expected struct MvrData with 34 elements"},
      {R"(["s"])", "invalid length 1, expected struct ShowData with 5 elements"},
      {showWith("{" + kRequired + R"(,"color":[0.3]})"), "invalid length 1, expected struct MvrColor with 3 elements"},
      {showWith("{" + kRequired + R"(,"addresses":[[1]]})"),
       "invalid length 1, expected struct MvrAddress with 3 elements"},
      {showWith("{" + kRequired + R"(,"geometries":[[]]})"),
       "invalid length 0, expected struct GeometryPart with 2 elements"},
      {R"({"name":"s","objects":[],"positions":[["p"]]})",
       "invalid length 1, expected struct PositionEntry with 2 elements"},
      {R"({"name":"s","objects":[],"positions":[["p","n",1]]})", "trailing characters"},
      {R"({"name":"s","objects":[],"classes":[{"uuid":"c"}]})", "missing field `name`"},
      {R"({"name":"s","objects":[],"classes":null})", "invalid type: null, expected a sequence"},
      {showWith("{" + kRequired + R"(,"sources":[{"value":"v"}]})"), "missing field `linkedGeometry`"},
      {showWith("{" + kRequired + R"(,"projections":[7]})"), "invalid type: integer `7`, expected struct Projection"},
      {showWith("{" + kRequired + R"(,"name":"\ud83d\udca1"})"), "duplicate field `name`"},
      {R"({"name":"\ud800","objects":[]})", "unexpected end of hex escape"},
      {R"({"name":"s","objects":[],})", "trailing comma"},
      {R"({"name":"s","objects":[)", "EOF while parsing a list"},
      {R"({"name":"s","objects":)", "EOF while parsing a value"},
      {nested(61), ""},
      {nested(62), "recursion limit exceeded"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.text), c.description) << c.text;
}

TEST(ExportRecords, ReadsEveryKeyOfAFixture) {
  // std::get throws if the text was refused, which fails the test before a field is read. The
  // input mixes both record forms on purpose: the addresses and the projections each have one
  // array and one object.
  const auto show = std::get<ShowData>(readShowData(
      R"({"name":"Show","objects":[{"type":"MVRFixture","uuid":"u","name":"\u00e9","matrix":"m","classing":"c",
      "gdtfSpec":"a@b.gdtf","gdtfMode":"Mode","fixtureID":"7","fixtureIDNumeric":7,
      "addresses":[[1,2],{"universe":3,"address":4,"breakId":5}],"layerColor":"#fff","length":2.5,
      "classColor":"#000","classVisible":false,"geometryFile":"g.3ds","geometries":[["p.3ds","pm"]],"unitNumber":9,
      "focus":"f","mvrPosition":"p","color":[0.1,0.2,0.3],"dmxInvertPan":true,"dmxInvertTilt":false,
      "function":"fn","customId":-3,"multipatch":"mp","children":[["MVRLayer","u2","n2","m2"]],
      "castShadow":false,"customIdType":4,"childPosition":"cp","chainLength":1500.5,
      "sources":[{"value":"cam","linkedGeometry":"Screen"}],"projections":[{"source":"a.mp4"},["b.png","KeepSizeCenter"]]}],
      "positions":[{"uuid":"pu","name":"pn"}],"classes":[["cu","cn"]]})"));
  // Asserted, not just expected, because the next line indexes the list.
  ASSERT_EQ(show.objects.size(), 1u);
  const MvrData& f = show.objects[0];
  EXPECT_EQ(f.name, "\xC3\xA9");
  EXPECT_EQ(f.classing, "c");
  EXPECT_EQ(f.fixtureIdNumeric, 7);
  ASSERT_EQ(f.addresses.size(), 2u);
  // The first address is `[1,2]`. Its missing third value stays unset and does not turn into 0.
  EXPECT_EQ(f.addresses[0].breakId, std::nullopt);
  EXPECT_EQ(f.addresses[1].breakId, 5u);
  EXPECT_EQ(f.length, 2.5);
  EXPECT_EQ(f.classVisible, false);
  ASSERT_EQ(f.geometries.size(), 1u);
  // In array form the file name comes first and the matrix second.
  EXPECT_EQ(f.geometries[0].matrix, "pm");
  ASSERT_TRUE(f.color.has_value());
  // The third value is the capital Y, which is a different field from the small y before it.
  EXPECT_EQ(f.color->Y, 0.3);
  EXPECT_EQ(f.dmxInvertTilt, false);
  EXPECT_EQ(f.customId, -3);
  EXPECT_EQ(f.multipatch, "mp");
  ASSERT_EQ(f.children.size(), 1u);
  EXPECT_EQ(f.children[0].matrix, "m2");
  // The child array stops after its four required values, so its own child list is empty.
  EXPECT_TRUE(f.children[0].children.empty());
  EXPECT_EQ(f.castShadow, false);
  EXPECT_EQ(f.customIdType, 4);
  EXPECT_EQ(f.childPosition, "cp");
  EXPECT_EQ(f.chainLength, 1500.5);
  ASSERT_EQ(f.sources.size(), 1u);
  EXPECT_EQ(f.sources[0].linkedGeometry, "Screen");
  ASSERT_EQ(f.projections.size(), 2u);
  // Unset because the object names only its source. The array after it gives both values.
  EXPECT_EQ(f.projections[0].scaleHandling, std::nullopt);
  EXPECT_EQ(f.projections[1].scaleHandling, "KeepSizeCenter");
  EXPECT_EQ(show.positions.at(0).name, "pn");
  EXPECT_EQ(show.classes.at(0).uuid, "cu");
}

TEST(ExportRecords, PlacesARefusalByLineAndColumn) {
  const auto read = readShowData("{\"name\":\"s\",\n\"objects\":[],\"positions\":[5]}");
  ASSERT_FALSE(read.ok()) << "read";
  EXPECT_EQ(read.failure().detail, "invalid type: integer `5`, expected struct PositionEntry at line 2 column 27");
  // The first line takes 13 bytes with its newline and the refused 5 is byte 27 of the second, so
  // the offset is 40, counted from the start of the text to just behind the value.
  EXPECT_EQ(read.failure().offset, 13u + 27u);
}

// The value is already parsed, so these reasons carry no line or column and are compared whole. An
// extra key is ignored, but a third array element is refused, with other words than the show
// reader uses for it.
TEST(ExportRecords, ReadsFilesToEmbedStrictly) {
  const struct {
    Json value;
    std::string reason;
  } cases[] = {
      {Json::parse(R"([{"archiveName":"a.gdtf","sourcePath":"/x/a.gdtf","more":1},["b.glb","/x/b.glb"]])"), ""},
      {Json::parse(R"([])"), ""},
      {Json::parse(R"({})"), "invalid type: map, expected a sequence"},
      {Json::parse(R"([{}])"), "missing field `archiveName`"},
      {Json::parse(R"([{"archiveName":"a"}])"), "missing field `sourcePath`"},
      {Json::parse(R"([{"archiveName":1,"sourcePath":"p"}])"), "invalid type: integer `1`, expected a string"},
      {Json::parse(R"([["a"]])"), "invalid length 1, expected struct EmbedEntry with 2 elements"},
      {Json::parse(R"([[]])"), "invalid length 0, expected struct EmbedEntry with 2 elements"},
      {Json::parse(R"([["a","b","c"]])"), "invalid length 3, expected fewer elements in array"},
      {Json::parse(R"([["a",null]])"), "invalid type: null, expected a string"},
      {Json::parse(R"(["a"])"), "invalid type: string \"a\", expected struct EmbedEntry"},
  };
  for (const auto& c : cases) {
    const auto read = readEmbedEntries(c.value);
    // The failure is asked for its detail only when there is one.
    const std::string reason = read ? "" : read.failure().detail;
    EXPECT_EQ(reason, c.reason) << c.value.dump();
  }
  // The loop compared reasons only, so the first case is read once more for its values.
  const auto read = readEmbedEntries(cases[0].value);
  ASSERT_TRUE(read);
  const auto& entries = *read;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].archiveName, "b.glb");
  EXPECT_EQ(entries[1].sourcePath, "/x/b.glb");
}

}  // namespace
}  // namespace kalverin::mvr
