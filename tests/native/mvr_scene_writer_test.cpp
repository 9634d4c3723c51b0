/*
 * Checks the scene writer from show JSON to finished XML, comparing text exactly because element
 * order, indentation and letter case are all part of what is expected. Most tests go through
 * writeScene, which reads the JSON into ShowData and writes it into a string sink. describeScene
 * expects that to succeed, refusal returns the failure text, and objectInLayer wraps one object in
 * a layer and cuts its lines back out. Beside the XML, the tests compare the list of what was left
 * out or altered. A few tests call the smaller text functions directly, and one reads the written
 * XML back through the scene reader.
 */
#include "mvr/scene_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <type_traits>
#include <variant>
#include <set>

#include "mvr/kept_elements.h"
#include "mvr/object_properties.h"
#include "mvr/scene_reader.h"
#include "mvr/xml_text.h"
#include "xml/xml_reader.h"
#include "mvr_test_support.h"

namespace kalverin::mvr {
namespace {

using kalverin::testing::expectValidScene;
using kalverin::testing::readAll;
using kalverin::testing::TempFolder;

struct Written {
  std::string xml;
  std::vector<std::string> notWritten;
  // Has no value when the writer produced no records of its own, which the tests tell apart from
  // an empty text.
  std::optional<std::string> ownRecords;
};

// The JSON has to be a show that readShowData accepts: std::get throws on any other alternative,
// which ends the test with an exception instead of returning a failed Result.
Result<WrittenScene> writeScene(const std::string& showJson, StringSink& out) {
  return writeSceneDescription(std::get<ShowData>(readShowData(showJson)), out);
}

Written describeScene(const std::string& showJson) {
  StringSink out;
  Result<WrittenScene> scene = writeScene(showJson, out);
  EXPECT_TRUE(scene) << scene.failure().detail;
  // EXPECT_TRUE records a failure but carries on, so this return keeps the lines below from
  // reaching into a scene that does not exist.
  if (!scene) return {};
  return {out.text(), std::move(scene->notWritten), std::move(scene->ownRecords)};
}

// The text that refuses the show, or "written".
std::string refusal(const std::string& showJson) {
  StringSink out;
  const Result<WrittenScene> scene = writeScene(showJson, out);
  return scene ? "written" : scene.failure().detail;
}

// Stops inside the layer's open children array, so each user must append the objects and then
// "]}]}", which closes the children, the layer, the objects and the show.
const std::string kLayerHead = R"({"name":"s","objects":[{"type":"MVRLayer","uuid":"00000000-0000-4000-8000-000000000001",
  "name":"L","matrix":"{1,0,0}{0,1,0}{0,0,1}{0,0,0}","children":[)";

// The lines of the one object in a layer, with the document checked against the schema.
Written objectInLayer(const std::string& objectJson) {
  // The schema check needs the whole document, so it has to run before the text is cut down to a
  // fragment.
  Written written = describeScene(kLayerHead + objectJson + "]}]}");
  expectValidScene(written.xml);
  // The marker is 20 characters long: 8 spaces, 11 for the tag and the newline. A nested ChildList
  // is indented deeper and so contains the same marker, which is why the search takes the first
  // opening and the last closing one: both belong to the layer itself. A change to the writer's
  // indentation must be repeated here.
  const auto begin = written.xml.find("        <ChildList>\n") + 20;
  written.xml = written.xml.substr(begin, written.xml.rfind("        </ChildList>\n") - begin);
  return written;
}

TEST(SceneWriter, WritesEveryObjectKindAsTheGoldenFileAndTheSchemaAllows) {
  const std::string golden = std::string(KALVERIN_NATIVE_TEST_DIR) + "/golden/";
  const Written written = describeScene(readAll(golden + "every_kind_show.json"));
  EXPECT_EQ(written.xml, readAll(golden + "every_kind.xml"));
  EXPECT_EQ(written.ownRecords, readAll(golden + "every_kind_own_records.json"));
  expectValidScene(written.xml);
  // The vectors are compared in order, so the sequence in which the writer reports counts as well
  // as the wording. Values that were written in altered form are listed too, such as the negative
  // UnitNumber written as 0.
  EXPECT_EQ(written.notWritten,
            (std::vector<std::string>{
                "SceneObject 'Set piece': its drawn record not written: it is not a JSON object",
                "The scene: Data kept from the file written without its comments and processing instructions",
                "The scene: MappingDefinition kept from the file not written: its text is not one such element",
                "Truss 'Top-level truss, not a layer' not written: it is not in a layer",
                "Fixture 'Bare fixture': Protocols kept from the file not written: its text is not one such element",
                "Fixture 'Bare fixture': Matrix kept from the file not written: the show writes its own",
                "FocusPoint 'Focus': the objects inside it not written: a FocusPoint has no place for it",
                "Support 'Motor': ChildPosition not written: a Support has no place for it",
                "VideoScreen 'LED wall': Source type \"Webcam\" written as \"File\": MVR has no such type",
                "Projector 'Beamer': Projections kept from the file not written: the projector has projections of its own",
                "Projector 'Beamer': ScaleHandeling \"Stretch\" not written: MVR has no such value",
                "Fixture 'Lost links': multipatch not written: it points to no object written",
                "Fixture 'Lost links': FixtureIDNumeric not written: -5 is negative",
                "Fixture 'Lost links': UnitNumber -3 is negative, written as 0",
                "Fixture 'Lost links': Focus not written: it points to no focus point written",
                "Fixture 'Lost links': Position not written: it points to no position of the show",
                "Fixture 'Lost links': Classing not written: it points to no class of the show",
                "Ruler 'Tape' not written: MVR has no such object",
            }));
}

// A drawn record goes into our own records when it is a JSON object nested no deeper than
// outside JSON may be; otherwise it is named among what was not written.
TEST(SceneWriter, WritesADrawnRecordThatIsAnObjectOfBoundedDepth) {
  // The outer object counts as the first level and arrays make up the rest: nested(3) gives
  // {"a":[[]]}, and nested(128) is one object around 127 arrays. levels must be at least 1,
  // because levels - 1 is unsigned and would wrap.
  const auto nested = [](std::size_t levels) {
    return R"({"a":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  const std::string tooDeep = "Truss 'T': its drawn record not written: it nests arrays and objects deeper than 128 levels";
  // 128 and 129 levels pin both sides of the limit. The 200000-level record shows that excessive
  // depth ends in a message and not in exhausted recursion.
  const struct {
    const char* name;
    std::string record;
    std::vector<std::string> notWritten;
  } cases[] = {
      {"as deep as allowed", nested(128), {}},
      {"a level deeper", nested(129), {tooDeep}},
      {"deeper than the stack allows to write back", nested(200000), {tooDeep}},
      {"not an object", "[1]", {"Truss 'T': its drawn record not written: it is not a JSON object"}},
  };
  for (const auto& c : cases) {
    // dump() turns the record into a quoted JSON string with its own quotes escaped. The show
    // therefore carries the record as text and stays shallow itself, however deep the record
    // nests.
    const Written written = objectInLayer(R"({"type":"MVRTruss","uuid":"00000000-0000-4000-8000-000000000002",)"
                                          R"("name":"T","matrix":"{1,0,0}{0,1,0}{0,0,1}{0,0,0}","drawnRecord":)" +
                                          nlohmann::json(c.record).dump() + "}");
    EXPECT_EQ(written.notWritten, c.notWritten) << c.name;
    // The record is the only thing in these shows that can be refused, so own records must exist
    // exactly when nothing was reported.
    EXPECT_EQ(written.ownRecords.has_value(), c.notWritten.empty()) << c.name;
  }
}

// Whether any object of the tree holds the property.
template <class Object>
bool anyHolds(const std::vector<Object>& objects, const ObjectProperty& property) {
  return std::any_of(objects.begin(), objects.end(), [&](const Object& object) {
    // property.member is a variant of pointers to members of different types; the visit applies
    // whichever one it holds to the object and asks whether that optional field is set.
    const bool held = std::visit([&](auto member) { return (object.*member).has_value(); }, property.member);
    // The recursion has to sit behind if constexpr so that it is compiled for MvrData alone; the
    // other object types are checked without looking for children.
    if constexpr (std::is_same_v<Object, MvrData>) return held || anyHolds(object.children, property);
    else return held;
  });
}

// A property of the table that the writer does not write, or the reader does not read, is held
// by no object read back from the every-kind show, which holds every one of them.
TEST(SceneWriter, WritesEveryListedPropertyThatTheReaderReads) {
  const std::string show = readAll(std::string(KALVERIN_NATIVE_TEST_DIR) + "/golden/every_kind_show.json");
  const auto records = std::get<ShowData>(readShowData(show));
  // The callback discards what the reader reports, since only the objects that come back matter
  // here.
  const SceneParseOutput read = parse_gsd_xml_reporting(describeScene(show).xml, [](const std::string&) {});
  for (const auto& property : kObjectProperties) {
    // Guards the check below it: if the show lacked a property, its absence after the round trip
    // would say nothing about the writer or the reader.
    EXPECT_TRUE(anyHolds(records.objects, property)) << property.recordKey << " is in no record of the show";
    EXPECT_TRUE(anyHolds(read.objects, property)) << property.element << " does not come back";
  }
}

TEST(SceneWriter, WritesDocumentsLineByLine) {
  // The version is joined in by string literal concatenation, so KALVERIN_VERSION must be a macro
  // that expands to a literal.
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<GeneralSceneDescription verMajor=\"1\" verMinor=\"6\" provider=\"KALVERIN\" providerVersion=\"" KALVERIN_VERSION
      "\">\n<UserData/>\n<Scene>\n";
  const std::string tail = "</Scene>\n</GeneralSceneDescription>\n";
  const struct {
    const char* name;
    std::string showJson;
    std::string xml;
  } cases[] = {
      {"empty show, with an empty AUXData", R"({"name":"s","objects":[]})",
       head + "         <AUXData/>\n<Layers>\n</Layers>\n" + tail},
      {"escapes once more and drops what XML forbids",
       R"({"name":"s","objects":[{"type":"MVRLayer","uuid":"00000000-0000-4000-8000-00000000000\u0001a",
           "name":"a&amp;<b>\u0008\t\u000b\ufffe!","matrix":"{1,0,0}{0,1,0}{0,0,1}{0,0,0}"}]})",
       head + "         <AUXData/>\n<Layers>\n      <Layer name=\"a&amp;amp;&lt;b&gt;\t!\" uuid=\"00000000-0000-4000-8000-00000000000a\">\n"
              "    <Matrix>{1,0,0}{0,1,0}{0,0,1}{0,0,0}</Matrix>\n      </Layer>\n</Layers>\n" + tail},
      {"classes before positions, directly in AUXData",
       R"({"name":"s","objects":[],"positions":[{"uuid":"00000000-0000-4000-8000-0000000000a1","name":"FOH"}],
           "classes":[{"uuid":"00000000-0000-4000-8000-0000000000c1","name":"Wash & spot"}]})",
       head + "         <AUXData>\n"
              "           <Class uuid=\"00000000-0000-4000-8000-0000000000C1\" name=\"Wash &amp; spot\"/>\n"
              "           <Position uuid=\"00000000-0000-4000-8000-0000000000A1\" name=\"FOH\"/>\n"
              "         </AUXData>\n<Layers>\n</Layers>\n" + tail},
  };
  for (const auto& c : cases) {
    const Written written = describeScene(c.showJson);
    EXPECT_EQ(written.xml, c.xml) << c.name;
    EXPECT_TRUE(written.notWritten.empty()) << c.name;
    expectValidScene(written.xml);
  }
}

TEST(SceneWriter, WritesFixturesWithTheSchemasDefaults) {
  const std::string required =
      R"("type":"MVRFixture","uuid":"00000000-0000-4000-8000-000000000010","name":"n","matrix":"{1,0,0}{0,1,0}{0,0,1}{0,0,0}")";
  // These lines come out even when the show gives no GDTF spec, mode or fixture ID: the elements
  // are written empty, not left out.
  const std::string head =
      "          <Fixture name=\"n\" uuid=\"00000000-0000-4000-8000-000000000010\">\n"
      "            <Matrix>{1,0,0}{0,1,0}{0,0,1}{0,0,0}</Matrix>\n"
      "            <GDTFSpec></GDTFSpec>\n"
      "            <GDTFMode></GDTFMode>\n"
      "            <FixtureID></FixtureID>\n";
  // Both numbers are written as 0 when the show has no key for them. That differs from a negative
  // fixtureIDNumeric, which drops its element, as the last case shows.
  const std::string ids = "            <FixtureIDNumeric>0</FixtureIDNumeric>\n            <UnitNumber>0</UnitNumber>\n";
  const std::string tail = "          </Fixture>\n";
  // Addresses are absolute, with 512 to a universe: universe 3, address 10 gives (3 - 1) * 512 +
  // 10 = 1034. Universe 0 counts like universe 1, so address 7 stays 7. CustomIdType precedes
  // CustomId although the JSON has them the other way round, and a customIdType of 0 is still
  // written because it is present.
  const struct {
    const char* name;
    std::string keys;
    std::string lines;
    std::vector<std::string> notWritten;
  } cases[] = {
      {"only the required keys", "", ids, {}},
      {"address in universe 3", R"("addresses":[{"universe":3,"address":10}])",
       ids + "                <Addresses>\n                  <Address break=\"0\">1034</Address>\n"
             "                </Addresses>\n",
       {}},
      {"universe 0 taken as the first", R"("addresses":[{"universe":0,"address":7,"breakId":2}])",
       ids + "                <Addresses>\n                  <Address break=\"2\">7</Address>\n"
             "                </Addresses>\n",
       {}},
      {"shortest decimals, never exponents", R"("color":{"x":1e-7,"y":-0.0,"Y":100.0})",
       ids + "            <Color>0.0000001,-0,100</Color>\n", {}},
      {"round-trip decimals", R"("color":{"x":0.3127,"y":0.1,"Y":12345678.875})",
       ids + "            <Color>0.3127,0.1,12345678.875</Color>\n", {}},
      {"booleans as the schema spells them", R"("dmxInvertPan":true,"dmxInvertTilt":false,"castShadow":false)",
       ids + "            <DMXInvertPan>true</DMXInvertPan>\n            <DMXInvertTilt>false</DMXInvertTilt>\n"
             "            <CastShadow>false</CastShadow>\n",
       {}},
      {"empty optional texts add nothing", R"("focus":"","mvrPosition":"","function":"","classing":"","multipatch":"")",
       ids, {}},
      {"unit number 0 and custom IDs", R"("unitNumber":0,"customId":-4,"customIdType":0)",
       ids + "            <CustomIdType>0</CustomIdType>\n            <CustomId>-4</CustomId>\n", {}},
      {"negative numbers MVR has no place for", R"("unitNumber":-2,"fixtureIDNumeric":-5)",
       "            <UnitNumber>0</UnitNumber>\n",
       {"Fixture 'n': FixtureIDNumeric not written: -5 is negative", "Fixture 'n': UnitNumber -2 is negative, written as 0"}},
  };
  for (const auto& c : cases) {
    // The comma is added only when there are further keys, as a trailing one would make the JSON
    // invalid.
    const Written written = objectInLayer("{" + required + (c.keys.empty() ? "" : "," + c.keys) + "}");
    EXPECT_EQ(written.xml, head + c.lines + tail) << c.name;
    EXPECT_EQ(written.notWritten, c.notWritten) << c.name;
  }
}

TEST(SceneWriter, WritesANestedLayerAsAGroupInsideItsParent) {
  // A Layer is only written at the top level, so a layer inside another turns into a GroupObject
  // with the same name, uuid and matrix. Its empty children array still gives a ChildList with
  // nothing in it.
  const Written written = objectInLayer(
      R"({"type":"MVRLayer","uuid":"00000000-0000-4000-8000-000000000002","name":"Truss & spots",
          "matrix":"{1,0,0}{0,1,0}{0,0,1}{0,500,0}","children":[]})");
  EXPECT_EQ(written.xml,
            "          <GroupObject name=\"Truss &amp; spots\" uuid=\"00000000-0000-4000-8000-000000000002\">\n"
            "            <Matrix>{1,0,0}{0,1,0}{0,0,1}{0,500,0}</Matrix>\n"
            "            <ChildList>\n"
            "            </ChildList>\n"
            "          </GroupObject>\n");
  EXPECT_TRUE(written.notWritten.empty());
}

// A reader that compares each link text, case included, with the upper-case form of the uuids
// it read, as some readers of the format do.
std::vector<std::string> unresolvedLinks(const std::string& xml) {
  // Links are collected during the walk and looked up only after it, so a link may stand before
  // the element it points to.
  std::set<std::string> targets;
  std::vector<std::pair<std::string, std::string>> links;
  xml::PullReader reader(xml);
  std::string linkTag;
  for (const xml::Event* e = &reader.next(); e->kind != xml::EventKind::Eof; e = &reader.next()) {
    EXPECT_NE(e->kind, xml::EventKind::Error) << reader.error().message();
    // The expectation above does not stop the test, so the loop has to be left here on an error
    // event, which is not Eof.
    if (e->kind == xml::EventKind::Error) break;
    if (e->kind == xml::EventKind::Start || e->kind == xml::EventKind::Empty) {
      // Set anew at each opening or empty element, so text is taken as a link only when the latest
      // element opened was one of these three; the first text clears it again.
      linkTag = e->name == "Classing" || e->name == "Focus" || e->name == "Position" ? std::string(e->name) : "";
      for (const auto& attribute : reader.attributes()) {
        if (attribute.name != "uuid") continue;
        std::string upper(attribute.raw);
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, which a plain char may hold.
        for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        targets.insert(upper);
      }
    } else if (e->kind == xml::EventKind::Text && !linkTag.empty()) {
      links.emplace_back(linkTag, std::string(e->text));
      linkTag.clear();
    }
  }
  std::vector<std::string> unresolved;
  // The link is compared exactly as written, without being upper-cased. A lower-case link
  // therefore counts as unresolved even if its target exists, which is what this reader is meant
  // to reveal.
  for (const auto& [tag, link] : links)
    if (targets.count(link) == 0) unresolved.push_back(tag + " " + link);
  return unresolved;
}

TEST(SceneWriter, WritesUuidsInUpperCaseSoEveryLinkResolvesInACaseSensitiveReader) {
  // The links differ in case from their targets on purpose: the focus point's classing is in mixed
  // case, and the multipatch is the fixture's own uuid in upper case. They must still be matched
  // and come out in one form.
  const Written written = describeScene(R"({"name":"s","classes":[{"uuid":"0c9e2f4a-1b3d-4e5f-8a7b-9c0d1e2f3a4b","name":"Wash"}],
      "positions":[{"uuid":"a0b1c2d3-e4f5-4a6b-8c7d-e8f9a0b1c2d3","name":"FOH"}],
      "objects":[{"type":"MVRLayer","uuid":"f1e2d3c4-b5a6-4978-8a9b-0c1d2e3f4a5b","name":"L",
        "matrix":"{1,0,0}{0,1,0}{0,0,1}{0,0,0}","children":[
        {"type":"MVRFocusPoint","uuid":"ab12cd34-ef56-4a78-9b0c-d1e2f3a4b5c6","name":"Centre",
         "matrix":"{1,0,0}{0,1,0}{0,0,1}{0,0,0}","classing":"0C9E2F4A-1b3d-4e5f-8a7b-9c0d1e2f3a4b"},
        {"type":"MVRFixture","uuid":"de12cd34-ef56-4a78-9b0c-d1e2f3a4b5c7","name":"Spot",
         "matrix":"{1,0,0}{0,1,0}{0,0,1}{0,0,0}","classing":"0c9e2f4a-1b3d-4e5f-8a7b-9c0d1e2f3a4b",
         "focus":"ab12cd34-ef56-4a78-9b0c-d1e2f3a4b5c6","mvrPosition":"a0b1c2d3-e4f5-4a6b-8c7d-e8f9a0b1c2d3",
         "multipatch":"DE12CD34-EF56-4A78-9B0C-D1E2F3A4B5C7"}]}]})");
  EXPECT_TRUE(written.notWritten.empty()) << written.notWritten.front();
  EXPECT_EQ(unresolvedLinks(written.xml), std::vector<std::string>{});
  // unresolvedLinks looks at element text only, so the multipatch attribute has to be searched for
  // here.
  for (const char* uuid : {R"(uuid="0C9E2F4A-1B3D-4E5F-8A7B-9C0D1E2F3A4B")", R"(uuid="F1E2D3C4-B5A6-4978-8A9B-0C1D2E3F4A5B")",
                           R"(multipatch="DE12CD34-EF56-4A78-9B0C-D1E2F3A4B5C7")"})
    EXPECT_NE(written.xml.find(uuid), std::string::npos) << uuid;
  expectValidScene(written.xml);
}

TEST(SceneWriter, WritesBackAKeptElementOnlyWhenItIsOneSelfContainedElementOfItsName) {
  // Comments and whitespace around the element are accepted, as is a nested element of the same
  // name. A second root, trailing text, another name, a missing end tag and a repeated attribute
  // are not. &amp; and &#x41; need no declaration in XML, whereas &star; and &deg; do, and a lone
  // element cannot bring one along.
  const struct {
    const char* xml;
    bool written;
  } cases[] = {
      {"<Gobo rotation=\"5\"/>", true},
      {"<!-- note --><Gobo>\n  a &amp; b &#x41;\n</Gobo>\n", true},
      {"<Gobo><Gobo/></Gobo>", true},
      {"<Gobo/><Gobo/>", false},
      {"<Gobo/>tail", false},
      {"<Protocols/>", false},
      {"<Gobo>", false},
      {"<Gobo>&star;</Gobo>", false},
      {"<Gobo rotation=\"&deg;\"/>", false},
      {"<Gobo a=\"1\" a=\"2\"/>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isOneElement(c.xml, "Gobo"), c.written) << c.xml;
}

// XML readers that other programs use stop at a processing instruction after the document's
// start: a kept element goes back without them, and without comments.
TEST(SceneWriter, WritesBackAKeptElementWithoutCommentsOrInstructions) {
  // A null written means the text must come back unchanged. Those cases hold markup characters
  // that are mere content, inside an attribute value or CDATA. In the others, removal also takes
  // whitespace: a Data element left with nothing but blanks becomes empty, and a removed
  // instruction takes its own line with it, so no blank line stays between b and c.
  const struct {
    const char* xml;
    const char* written;
  } cases[] = {
      {"<Gobo>\n  a &amp; b\n</Gobo>", nullptr},
      {"<Gobo a=\"x > y\"/>", nullptr},
      {"<Gobo><![CDATA[<?no instruction?><!-- nor comment -->]]></Gobo>", nullptr},
      {"<!-- note --><Gobo>x</Gobo>", "<Gobo>x</Gobo>"},
      {"<Data provider=\"P\"><?p {\"a\":1}?></Data>", "<Data provider=\"P\"></Data>"},
      {"<Data provider=\"P\">\n  <?p data?>\n  <!-- its notes -->\n</Data>", "<Data provider=\"P\"></Data>"},
      {"<a>\n  <b/>\n  <?p?>\n  <c>t<!-- c -->u</c>\n</a>", "<a>\n  <b/>\n  <c>tu</c>\n</a>"},
  };
  for (const auto& c : cases) {
    // Starts as true so that the unchanged cases prove the function sets it to false itself and
    // does not merely leave it alone.
    bool removed = true;
    EXPECT_EQ(withoutExtraMarkup(c.xml, removed), c.written ? c.written : c.xml) << c.xml;
    EXPECT_EQ(removed, c.written != nullptr) << c.xml;
  }
}

TEST(SceneWriter, RefusesAMatrixThatIsNotFourGroupsOfThreeFiniteNumbers) {
  // Each case breaks the rule differently: NaN, 1e999 which overflows a double, groups of four
  // numbers, and a geometry with three groups, which is reported under the name of the object that
  // owns it. 1e+21 is refused too, although it fits a double. The message quotes the matrix just
  // as the show gave it.
  const struct {
    std::string objectJson;
    std::string message;
  } cases[] = {
      {R"({"type":"MVRFixture","uuid":"u","name":"Spot 1","matrix":"{NaN,0,0}{0,1,0}{0,0,1}{0,0,0}"})",
       "Cannot write Fixture 'Spot 1': its matrix \"{NaN,0,0}{0,1,0}{0,0,1}{0,0,0}\" is not four groups of three "
       "finite numbers"},
      {R"({"type":"MVRTruss","uuid":"u","name":"T","matrix":"{1,0,0}{0,1,0}{0,0,1}{1e+21,0,0}"})",
       "Cannot write Truss 'T': its matrix \"{1,0,0}{0,1,0}{0,0,1}{1e+21,0,0}\" is not four groups of three finite "
       "numbers"},
      {R"({"type":"MVRGroupObject","uuid":"u","name":"G","matrix":"{1,0,0}{0,1,0}{0,0,1}{1e999,0,0}"})",
       "Cannot write GroupObject 'G': its matrix \"{1,0,0}{0,1,0}{0,0,1}{1e999,0,0}\" is not four groups of three "
       "finite numbers"},
      {R"({"type":"MVRSupport","uuid":"u","name":"S","matrix":"{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}"})",
       "Cannot write Support 'S': its matrix \"{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}\" is not four groups of three "
       "finite numbers"},
      {R"({"type":"MVRSceneObject","uuid":"u","name":"Set","matrix":"{1,0,0}{0,1,0}{0,0,1}{0,0,0}",
          "geometries":[{"fileName":"a.glb","matrix":"{1,0,0}{0,1,0}{0,0,1}"}]})",
       "Cannot write SceneObject 'Set': its matrix \"{1,0,0}{0,1,0}{0,0,1}\" is not four groups of three finite "
       "numbers"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(kLayerHead + c.objectJson + "]}]}"), c.message) << c.objectJson;
  // kLayerHead always supplies a valid layer matrix, so a layer's own bad matrix needs a show
  // written out in full.
  EXPECT_EQ(refusal(R"({"name":"s","objects":[{"type":"MVRLayer","uuid":"u","name":"L","matrix":"{-0.5e-3,0,0}"}]})"),
            "Cannot write Layer 'L': its matrix \"{-0.5e-3,0,0}\" is not four groups of three finite numbers");
}

TEST(SceneWriter, EscapesTheFiveSpecialsInOrder) {
  // "&amp;" is escaped again because the function does not look for text that is already escaped.
  // Line breaks, tabs and multi-byte UTF-8 pass through untouched. The last input gives its length
  // of 9 explicitly, since a string built from the bare literal would end at the NUL and never
  // test that the characters after it survive.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"a & b < c > d", "a &amp; b &lt; c &gt; d"},
      {"&amp;", "&amp;amp;"},
      {"\"it's\"", "&quot;it&apos;s&quot;"},
      {"line\nbreak\r\ttab", "line\nbreak\r\ttab"},
      {"caf\xC3\xA9 \xF0\x9F\x92\xA1", "caf\xC3\xA9 \xF0\x9F\x92\xA1"},
      {std::string("nul\0bell\x07", 9), "nulbell"},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_xml(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kalverin::mvr
