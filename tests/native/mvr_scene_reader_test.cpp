/*
 * Exercises the scene reader by feeding it small XML scenes built in memory and comparing what
 * comes back with expected text or values. A parse result is flattened by dump into one string, so
 * a case in a table is just XML and the text it must give, and a difference in any printed field
 * or in the order of objects shows up. Later tests look at the result directly where text would be
 * too long or too coarse: raw kept XML, generated ids, instance limits and callback order. The XML
 * builders are shared by the tests and generate large inputs in loops. Objects are listed in the
 * order their elements close, so a child stands before its parent and the layer comes last.
 */
#include "mvr/scene_reader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "mvr/matrix_text.h"

namespace kalverin::mvr {
namespace {

// Wraps layers in the smallest complete document. There is no AUXData here, so a case that needs
// classes, positions or symbol definitions spells out its own document or uses withSymdefs.
std::string scene(const std::string& layers) {
  return "<?xml version=\"1.0\"?>\n<GeneralSceneDescription verMajor=\"1\" verMinor=\"6\"><Scene><Layers>" + layers +
         "</Layers></Scene></GeneralSceneDescription>";
}

// The members a kept element names, in brackets.
std::string members(const KeptElement& element) {
  // The empty list doubles as the marker for the first member: it gets the opening bracket and
  // later ones a comma, so a.mp4 and b.mp4 give "(a.mp4,b.mp4)". With no members the result stays
  // empty and no brackets are printed.
  std::string list;
  for (const auto& member : element.members) list += (list.empty() ? "(" : ",") + member.name;
  return list.empty() ? list : list + ")";
}

// One line per object with the fields that are set, then what the scene kept, warnings,
// skipped names and positions.
// The matrix is shown unless it is the identity in the three-number form objects without one read as.
std::string dump(const SceneParseOutput& out) {
  std::ostringstream s;
  // The order is that of the result, not sorted, so the expected texts also pin the order in which
  // objects are emitted.
  for (const auto& o : out.objects) {
    // A missing parent prints as "-", which keeps an object without a parent apart from one whose
    // parent id is an empty string.
    s << o.type << " " << o.id << " <" << o.parentId.value_or("-") << "> '" << o.name << "'";
    if (o.matrix != kIdentityObjectMatrixText) s << " m=" << o.matrix;
    if (o.gdtfSpec) s << " spec=" << *o.gdtfSpec;
    if (o.gdtfMode) s << " mode=" << *o.gdtfMode;
    if (o.fixtureId) s << " fid=" << *o.fixtureId;
    // Zero and unset print alike, so a case cannot tell them apart here. The "+42" of the fixture
    // case prints as 42, while "1.5" is no whole number and leaves the field out.
    if (o.fixtureIdNumeric.value_or(0) != 0) s << " fidn=" << *o.fixtureIdNumeric;
    // Prints universe.address/break, so "1.512/0" is channel 512 of universe 1 on break 0.
    for (const auto& a : o.addresses) s << " addr=" << a.universe << "." << a.address << "/" << a.breakId;
    if (o.classing) s << " class=" << *o.classing;
    if (o.unitNumber) s << " unit=" << *o.unitNumber;
    if (o.customId) s << " custom=" << *o.customId;
    if (o.focusUuid) s << " focus=" << *o.focusUuid;
    if (o.positionUuid) s << " pos=" << *o.positionUuid;
    // Numbers go through the stream's default format, which drops trailing zeros: 0.3290 in the
    // XML is expected as 0.329.
    if (o.color) s << " color=" << o.color->x << "," << o.color->y << "," << o.color->Y;
    // The condition tests whether the flag was given, not its value, so an explicit false still
    // prints as "pan=0" and differs from a missing element.
    if (o.dmxInvertPan) s << " pan=" << *o.dmxInvertPan;
    if (o.dmxInvertTilt) s << " tilt=" << *o.dmxInvertTilt;
    if (o.function) s << " fn=" << *o.function;
    if (o.multipatch) s << " mp=" << *o.multipatch;
    if (o.castShadow) s << " shadow=" << *o.castShadow;
    if (o.customIdType) s << " customType=" << *o.customIdType;
    if (o.childPosition) s << " childPos=" << *o.childPosition;
    if (o.chainLength) s << " chain=" << *o.chainLength;
    // Shares its label with the geometry source name further down. The "@" and ":" tell them
    // apart: "source=Cam 1@Screen:File" is a video source, "source=Truss part" a definition's
    // name.
    for (const auto& v : o.sources) s << " source=" << v.value << "@" << v.linkedGeometry << ":" << v.type.value_or("-");
    if (o.geometryFile) s << " file=" << *o.geometryFile;
    if (o.geometrySourceName) s << " source=" << *o.geometrySourceName;
    for (const auto& g : o.geometries) {
      // Unlike the object's own matrix, the identity is printed here too, so the expected texts
      // fix whether an instance has its matrix in three-number or four-number rows.
      s << " [" << g.fileName << " " << g.matrix << " " << g.instanceKey;
      if (g.sourceSymbolUuid) s << " sym=" << *g.sourceSymbolUuid;
      if (g.sourceSymdefUuid) s << " def=" << *g.sourceSymdefUuid;
      s << "]";
    }
    for (const auto& k : o.kept) s << " kept=" << k.name << members(k);
    if (o.drawnRecord) s << " drawn=" << *o.drawnRecord;
    s << "\n";
  }
  // From here on the lines belong to the whole scene and follow the objects. Their order of
  // sections is part of the expected texts, so a new section changes just the cases that fill it
  // if it prints nothing when empty.
  for (const auto& k : out.kept) s << "scene kept: " << k.name << members(k) << "\n";
  for (const auto& n : out.notUsed) s << "not used: " << n.name << " " << n.count << "\n";
  for (const auto& w : out.warnings) s << "warning: " << w << "\n";
  for (const auto& t : out.skippedTypes) s << "skipped: " << t << "\n";
  for (const auto& p : out.positions) s << "position: " << p.uuid << " '" << p.name << "'\n";
  return s.str();
}

// For cases that need only the resulting text. The callback that receives object types is given a
// function that does nothing; its order is checked in the last test.
std::string read(const std::string& xml) {
  return dump(parse_gsd_xml_reporting(xml, [](const std::string&) {}));
}

// Covers the plain reading rules one case at a time, from single properties to damaged files. A
// file that ends inside an open layer still yields that layer, with a warning. One that ends
// inside a tag, or has a mismatched end tag, gives a parse error instead, and elements still open
// at that point are not in the result.
TEST(SceneReader, ReadsObjectsAndTheirProperties) {
  // Absolute addresses split into universes of 512 channels: 512 gives 1.512, 513 gives 2.1 and
  // 1025 gives 3.1, that is (n - 1) / 512 + 1 and (n - 1) % 512 + 1. An address of 0 is dropped
  // with a warning, while "1.1" and "-5" are dropped without one. A missing or unreadable break
  // counts as 0.
  const struct {
    // Streamed into the failure message, since all cases run inside one test.
    const char* name;
    // The form of a tag matters for fixtures: one written as an empty element draws the missing
    // GDTF spec warning, while one with separate start and end tags and no spec does not. For
    // flags, "YES", "true" and "1" read as true, and "maybe" reads as false rather than unset.
    std::string xml;
    // Ids in UUID form are expected in lower case, in objects as well as in links to them, so
    // links match whatever case the file used. Short ids such as "L" come back unchanged.
    // FixtureTypeId fills the custom ID type when it stands alone; in the truss, the CustomIdType
    // after it decides the value.
    std::string expected;
  } cases[] = {
      {"children before parents", scene(R"(<Layer uuid="L" name="A &amp; B"><ChildList>
         <Fixture uuid="F" name="Spot"><Matrix> {1,0,0}{0,1,0}{0,0,1}{500,0,1200} </Matrix></Fixture>
         </ChildList></Layer>)"),
       "MVRFixture F <L> 'Spot' m={1,0,0}{0,1,0}{0,0,1}{500,0,1200}\nMVRLayer L <-> 'A & B'\n"},
      {"every property of a fixture", scene(R"(<Layer uuid="L"><ChildList><Fixture uuid="F" name="n">
         <GDTFSpec>Maker@Spot</GDTFSpec><GDTFMode>Mode 1</GDTFMode><FixtureID>7a</FixtureID>
         <FixtureIDNumeric>+42</FixtureIDNumeric><UnitNumber>-3</UnitNumber><CustomId>x</CustomId>
         <Classing>C</Classing><Focus>FP</Focus><Position>P</Position><Function>Key</Function>
         <Multipatch>M</Multipatch><DMXInvertPan>YES</DMXInvertPan><DMXInvertTilt>true</DMXInvertTilt>
         <Color>0.3127, 0.3290, 100</Color>
         <Addresses><Address break="2">1</Address><Address>512</Address><Address break="+1">513</Address>
         <Address>0</Address><Address>1.1</Address><Address>-5</Address><Address break="x">1025</Address></Addresses>
         </Fixture></ChildList></Layer>)"),
       "MVRFixture F <L> 'n' spec=Maker@Spot mode=Mode 1 fid=7a fidn=42 addr=1.1/2 addr=1.512/0 addr=2.1/1 "
       "addr=3.1/0 class=C unit=-3 focus=FP pos=P color=0.3127,0.329,100 pan=1 tilt=1 fn=Key mp=M\n"
       "MVRLayer L <-> ''\n"
       "warning: Fixture 'n' has unpatched address (abs=0) \xE2\x80\x94 skipped\n"},
      {"colours that do not read", scene(R"(<Layer uuid="L"><ChildList>
         <Fixture uuid="A" name="a"><Color>0.3,abc,0.3,50</Color></Fixture>
         <Fixture uuid="B" name="b"><Color>0.3,0.3</Color><FixtureIDNumeric>1.5</FixtureIDNumeric></Fixture>
         </ChildList></Layer>)"),
       "MVRFixture A <L> 'a' color=0.3,0.3,50\nMVRFixture B <L> 'b'\nMVRLayer L <-> ''\n"},
      {"empty-element objects", scene(R"(<Layer uuid="L"><ChildList>
         <Fixture uuid="E" name="empty"/><Fixture uuid="G" name="open"></Fixture></ChildList></Layer>)"),
       "MVRFixture E <L> 'empty'\nMVRFixture G <L> 'open'\nMVRLayer L <-> ''\n"
       "warning: Fixture 'empty' has no GDTF spec \xE2\x80\x94 will appear as placeholder geometry\n"},
      {"every element kind, classes and positions", R"(<GeneralSceneDescription><Scene><AUXData>
         <Classes><Class uuid="K" name="Lights"/></Classes>
         <Positions><Position uuid="P1" name="FOH"><Foo/></Position><Position uuid="" name="x"/>
         <Position uuid="P2"/></Positions></AUXData>
         <Layers><Layer uuid="L"><ChildList><Truss uuid="1"/><Support uuid="2"/><Projector uuid="3"/>
         <FocusPoint uuid="4"/><GroupObject uuid="5"/><SceneObject uuid="6"/><VideoScreen uuid="7"/>
         </ChildList></Layer></Layers></Scene></GeneralSceneDescription>)",
       "MVRClass K <-> 'Lights'\nMVRTruss 1 <L> ''\nMVRSupport 2 <L> ''\nMVRProjector 3 <L> ''\n"
       "MVRFocusPoint 4 <L> ''\nMVRGroupObject 5 <L> ''\nMVRSceneObject 6 <L> ''\nMVRVideoScreen 7 <L> ''\n"
       "MVRLayer L <-> ''\nposition: P1 'FOH'\nposition: P2 ''\n"},
      {"booleans as the schema writes them and as files of this program did",
       scene(R"(<Layer uuid="L"><ChildList><Fixture uuid="A"><DMXInvertPan>true</DMXInvertPan>
         <DMXInvertTilt>FALSE</DMXInvertTilt><CastShadow>0</CastShadow></Fixture>
         <Fixture uuid="B"><DMXInvertPan>1</DMXInvertPan><DMXInvertTilt>No</DMXInvertTilt><CastShadow>yes</CastShadow>
         </Fixture><Fixture uuid="C"><DMXInvertPan>Yes</DMXInvertPan><DMXInvertTilt>maybe</DMXInvertTilt></Fixture>
         </ChildList></Layer>)"),
       "MVRFixture A <L> '' pan=1 tilt=0 shadow=0\nMVRFixture B <L> '' pan=1 tilt=0 shadow=1\n"
       "MVRFixture C <L> '' pan=1 tilt=0\nMVRLayer L <-> ''\n"},
      {"positions directly in AUXData, classes, the multipatch attribute and fixtures inside others",
       R"(<GeneralSceneDescription><Scene><AUXData><Class uuid="K" name="Wash"/>
         <Position uuid="P1" name="FOH"/><Position uuid="P2" name="Pipe"></Position></AUXData>
         <Layers><Layer uuid="L"><ChildList><Fixture uuid="F" multipatch="M"><Position>P2</Position>
         <Classing>K</Classing></Fixture><Truss uuid="T" multipatch=""><Position>P1</Position>
         <ChildList><Fixture uuid="N"><ChildList><Fixture uuid="NN" multipatch="N"/></ChildList></Fixture>
         </ChildList></Truss></ChildList></Layer></Layers></Scene></GeneralSceneDescription>)",
       "MVRClass K <-> 'Wash'\nMVRFixture F <L> '' class=K pos=P2 mp=M\nMVRFixture NN <N> '' mp=N\n"
       "MVRFixture N <T> ''\nMVRTruss T <L> '' pos=P1\nMVRLayer L <-> ''\n"
       "warning: Fixture '' has no GDTF spec \u2014 will appear as placeholder geometry\n"
       "position: P1 'FOH'\nposition: P2 'Pipe'\n"},
      {"every field the writer writes for the other kinds",
       scene(R"(<Layer uuid="L"><ChildList><Support uuid="S"><ChainLength>1500.5</ChainLength>
         <CustomIdType>2</CustomIdType><CustomId>-7</CustomId><FixtureID>M1</FixtureID><Function>Hoist</Function>
         </Support><Truss uuid="T"><ChildPosition>Top</ChildPosition><ChainLength>long</ChainLength></Truss>
         <VideoScreen uuid="V"><Sources><Source linkedGeometry="Screen" type="File">Cam 1</Source>
         <Source type="NDI"/></Sources></VideoScreen>
         <Projector uuid="P"><Projections><Projection><Source linkedGeometry="" type="File">a.mp4</Source>
         </Projection></Projections></Projector></ChildList></Layer>)"),
       "MVRSupport S <L> '' fid=M1 custom=-7 fn=Hoist customType=2 chain=1500.5\nMVRTruss T <L> '' childPos=Top\n"
       "MVRVideoScreen V <L> '' source=Cam 1@Screen:File source=@:NDI\nMVRProjector P <L> '' kept=Projections(a.mp4)\n"
       "MVRLayer L <-> ''\nnot used: Projections 1\n"},
      {"upper-case uuids, links in any case and the custom ID type of MVR 1.5",
       R"(<GeneralSceneDescription><Scene><AUXData><Class uuid="0000000C-0000-4000-8000-0000000000AB" name="Wash"/>
         <Position uuid="0000000A-0000-4000-8000-0000000000CD" name="FOH"/>
         <Symdef uuid="0000000D-0000-4000-8000-0000000000EF"><ChildList><Geometry3D fileName="a.3ds"/></ChildList>
         </Symdef></AUXData><Layers><Layer uuid="00000001-0000-4000-8000-0000000000AA"><ChildList>
         <Fixture uuid="00000002-0000-4000-8000-0000000000BB" multipatch="00000002-0000-4000-8000-0000000000bC">
         <Classing>0000000c-0000-4000-8000-0000000000ab</Classing><Position>0000000A-0000-4000-8000-0000000000CD</Position>
         <Focus>00000006-0000-4000-8000-0000000000FF</Focus><FixtureTypeId>4</FixtureTypeId></Fixture>
         <Truss uuid="T"><FixtureTypeId>4</FixtureTypeId><CustomIdType>2</CustomIdType><Geometries>
         <Symbol uuid="0000000E-0000-4000-8000-00000000000A" symdef="0000000d-0000-4000-8000-0000000000ef"/>
         </Geometries></Truss></ChildList></Layer></Layers></Scene></GeneralSceneDescription>)",
       "MVRClass 0000000c-0000-4000-8000-0000000000ab <-> 'Wash'\n"
       "MVRFixture 00000002-0000-4000-8000-0000000000bb <00000001-0000-4000-8000-0000000000aa> '' "
       "class=0000000c-0000-4000-8000-0000000000ab focus=00000006-0000-4000-8000-0000000000ff "
       "pos=0000000a-0000-4000-8000-0000000000cd mp=00000002-0000-4000-8000-0000000000bc customType=4\n"
       "MVRTruss T <00000001-0000-4000-8000-0000000000aa> '' customType=2 file=a.3ds [a.3ds "
       "{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1} T/symbol/0/0000000d-0000-4000-8000-0000000000ef/0 "
       "sym=0000000e-0000-4000-8000-00000000000a def=0000000d-0000-4000-8000-0000000000ef]\n"
       "MVRLayer 00000001-0000-4000-8000-0000000000aa <-> ''\n"
       "position: 0000000a-0000-4000-8000-0000000000cd 'FOH'\n"},
      {"unknown elements listed once, only outside objects",
       R"(<GeneralSceneDescription><Foo/><Foo><Bar/></Foo><Scene><Layers><Layer uuid="L"><Baz/>
         <Matrix>{1,0,0}{0,1,0}{0,0,1}{1,2,3}</Matrix><GDTFSpec/></Layer></Layers></Scene>
         <Position>P</Position></GeneralSceneDescription>)",
       "MVRLayer L <-> '' m={1,0,0}{0,1,0}{0,0,1}{1,2,3} kept=Baz\nnot used: Baz 1\nskipped: Foo\nskipped: Bar\n"},
      {"cut off inside an open layer", R"(<GeneralSceneDescription><Scene><Layers><Layer uuid="L" name="l">
         <ChildList><Fixture uuid="F" name="f"></Fixture>)",
       "MVRFixture F <L> 'f'\nMVRLayer L <-> 'l'\n"
       "warning: MVRLayer 'l' was not properly closed \xE2\x80\x94 likely truncated MVR file\n"},
      {"cut off inside a tag", R"(<GeneralSceneDescription><Scene><Layers><Layer uuid="L" name="l">
         <ChildList><Fixture uuid="F" name="f"></Fixture><Fixt)",
       "MVRFixture F <L> 'f'\nwarning: XML parse error: *"},
      {"a mismatched end tag stops the reading", scene(R"(<Layer uuid="L"><Fixture uuid="F"></Truss></Layer>)"),
       "warning: XML parse error: *"},
  };
  for (const auto& c : cases) {
    // Reading happens once per case, and the full text is added to the message of a prefix
    // comparison, because the compared part alone would hide the parser's description.
    const std::string got = read(c.xml);
    const std::string expected = c.expected;
    // A final "*" stands for the XML reader's own description.
    if (!expected.empty() && expected.back() == '*')
      EXPECT_EQ(got.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1)) << c.name << "\n" << got;
    else
      EXPECT_EQ(got, expected) << c.name;
  }
}

// Elements the reader does not turn into fields must survive as raw XML, attached to the object
// they stand in or to the scene. They are also counted by name as not used. Data of the provider
// KALVERIN is the exception: it is not kept, and its instruction becomes the drawn record of the
// object it names.
TEST(SceneReader, KeepsWhatTheShowDoesNotModelAsWrittenWithItsObjectOrTheScene) {
  // The escaped ampersand separates two views of one element: the kept XML must still hold
  // "&amp;", while the member name taken from it is decoded to "star & moon".
  const std::string gobo = R"(<Gobo rotation="32.5">gobos/star &amp; moon.png</Gobo>)";
  const std::string network = R"(<Network geometry="Eth" ipv4="10.0.0.1"/>)";
  // The line break and indentation inside are deliberate content: the kept text is compared with
  // this string, so normalised whitespace would fail.
  const std::string otherData = R"(<Data provider="Other" ver="2">
      <Entry key="a">1</Entry></Data>)";
  const std::string xml = R"(<?xml version="1.0"?><GeneralSceneDescription verMajor="1" verMinor="6">
    <UserData>)" + otherData + R"(<Data provider="KALVERIN" ver="1">
      <?KALVERIN 00000004-0000-4000-8000-0000000000AA {"kalverin":{"length":12,"note":"a\u003eb"}}?>
      <?other x?><!-- c --></Data></UserData>
    <Scene><AUXData><MappingDefinition uuid="0000000B-0000-4000-8000-000000000001" name="Map"><SizeX>10</SizeX>
      <SizeY>10</SizeY><Source linkedGeometry="g" type="File">movie.mp4</Source></MappingDefinition></AUXData>
    <Layers><Layer uuid="L"><ChildList>
      <Fixture uuid="F" name="Spot"><Addresses><Address break="0">1</Address>)" + network + R"(</Addresses>
        <Protocols><Protocol geometry="Eth" name="sACN"/></Protocols>)" + gobo + R"(
        <Connections><Connection own="In" other="Out" toObject="00000004-0000-4000-8000-0000000000AA"/></Connections>
        <Mappings><Mapping linkedDef="0000000B-0000-4000-8000-000000000001"><ux>1</ux></Mapping></Mappings>
        <Thing/></Fixture>
      <Truss uuid="00000004-0000-4000-8000-0000000000aa"><Alignments><Alignment geometry="Beam"/></Alignments>
        <Geometries/></Truss>
      <Projector uuid="P"><Projections><Projection><Source linkedGeometry="" type="CITP">stream</Source>
        <Source linkedGeometry="x" type="File">a.mp4</Source></Projection></Projections></Projector>
      <SceneObject uuid="S"><Geometry3D fileName="loose.3ds"/></SceneObject>
    </ChildList></Layer></Layers></Scene></GeneralSceneDescription>)";
  const SceneParseOutput out = parse_gsd_xml_reporting(xml, [](const std::string&) {});
  EXPECT_EQ(dump(out),
            "MVRFixture F <L> 'Spot' addr=1.1/0 kept=Network kept=Protocols kept=Gobo(gobos/star & moon.png) "
            "kept=Connections kept=Mappings kept=Thing\n"
            "MVRTruss 00000004-0000-4000-8000-0000000000aa <L> '' kept=Alignments "
            "drawn={\"kalverin\":{\"length\":12,\"note\":\"a\\u003eb\"}}\n"
            "MVRProjector P <L> '' kept=Projections(a.mp4)\n"
            "MVRSceneObject S <L> '' file=loose.3ds [loose.3ds {1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1} S/geometry3d/0]\n"
            "MVRLayer L <-> ''\n"
            "scene kept: Data\nscene kept: MappingDefinition(movie.mp4)\n"
            "not used: Data 1\nnot used: MappingDefinition 1\nnot used: Network 1\nnot used: Protocols 1\n"
            "not used: Gobo 1\nnot used: Connections 1\nnot used: Mappings 1\nnot used: Thing 1\n"
            "not used: Alignments 1\nnot used: Projections 1\n");
  // Kept elements stand in document order: Network is 0, Protocols 1 and Gobo 2. The dump shows
  // names and members only, so the raw text has to be compared here.
  EXPECT_EQ(out.objects[0].kept[0].xml, network);
  EXPECT_EQ(out.objects[0].kept[2].xml, gobo);
  EXPECT_EQ(out.kept[0].xml, otherData);
}

// A missing uuid attribute and an empty one are treated alike: both objects get a new id and a
// warning.
TEST(SceneReader, GivesObjectsWithoutUuidAFreshOne) {
  const auto out = parse_gsd_xml_reporting(scene(R"(<Layer name="no id"><ChildList><Fixture uuid="" name="f">
      </Fixture></ChildList></Layer>)"), [](const std::string&) {});
  // Stops the test before the indexing below if an object is missing.
  ASSERT_EQ(out.objects.size(), 2u);
  // The layer is at index 1 because its fixture closes first. The warnings below come in the
  // opposite order, layer before fixture.
  const std::string& id = out.objects[1].id;
  ASSERT_EQ(id.size(), 36u);
  // In the 8-4-4-4-12 layout, position 14 starts the third group and holds the version, and
  // position 19 starts the fourth and holds the variant. Version 4 with the standard variant means
  // '4' there and one of 8, 9, a or b.
  EXPECT_EQ(id[14], '4');
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos);
  // The child must refer to the generated id, so the layer needs its id before its children are
  // read.
  EXPECT_EQ(out.objects[0].parentId, id);
  EXPECT_NE(out.objects[0].id, id);
  EXPECT_EQ(out.warnings, (std::vector<std::string>{"MVRLayer 'no id' has no UUID \u2014 generated one",
                                                    "MVRFixture 'f' has no UUID \u2014 generated one"}));
}

}  // namespace
}  // namespace kalverin::mvr

namespace kalverin::mvr {
namespace {

// Puts the definitions before the layers that use them, as the cases expect to find them in
// AUXData.
std::string withSymdefs(const std::string& symdefs, const std::string& layers) {
  return "<GeneralSceneDescription><Scene><AUXData><Symdefs>" + symdefs + "</Symdefs></AUXData><Layers>" + layers +
         "</Layers></Scene></GeneralSceneDescription>";
}

// A symbol is replaced by the geometries of its definition, with the definitions nested in it
// expanded in place. The matrices along the way are combined, and each instance gets a key that
// tells where it came from.
TEST(SceneReader, ExpandsSymbolsIntoModelInstances) {
  // Moves by 1000 along x. In the first case it combines with a geometry placed 500 along z,
  // giving a last row of {1000,0,500,1}.
  const std::string moved = "<Matrix>{1,0,0}{0,1,0}{0,0,1}{1000,0,0}</Matrix>";
  // Keys read object/symbol/index/definition/part. Symbols and direct geometries are numbered
  // separately, and an unknown symbol still uses up a number: "nowhere" is symbol 0, so "A"
  // becomes O/symbol/1/A, while own2.3ds is geometry3d/1. Parts of a nested definition continue
  // the count of the outer one and name the outer one as their source, so y.glb from "B" is A/1.
  const struct {
    const char* name;
    std::string xml;
    // When two definitions share a uuid, the first is used. In the cycle of "A" and "B", "A" is
    // not entered again from "B", so the result is one instance of each file rather than an
    // endless expansion.
    std::string expected;
  } cases[] = {
      {"one symbol of one geometry",
       withSymdefs(R"(<Symdef uuid="D" name="Truss part"><ChildList><Geometry3D fileName="a.3ds">
         <Matrix>{1,0,0}{0,1,0}{0,0,1}{0,0,500}</Matrix></Geometry3D></ChildList></Symdef>)",
                   R"(<Layer uuid="L"><ChildList><Truss uuid="T"><Geometries><Symbol uuid="S" symdef="D">)" + moved +
                       "</Symbol></Geometries></Truss></ChildList></Layer>"),
       "MVRTruss T <L> '' file=a.3ds source=Truss part "
       "[a.3ds {1,0,0,0}{0,1,0,0}{0,0,1,0}{1000,0,500,1} T/symbol/0/D/0 sym=S def=D]\nMVRLayer L <-> ''\n"},
      {"geometries, nested and unknown symbols, counted in order",
       withSymdefs(R"(<Symdef uuid="A"><ChildList><Geometry3D fileName="x.glb"/><Symbol symdef="B">)" + moved +
                       R"(</Symbol></ChildList></Symdef><Symdef uuid="B" name="Bee"><ChildList>
         <Geometry3D fileName="y.glb"/></ChildList></Symdef><Symdef uuid="A"><ChildList>
         <Geometry3D fileName="second definition wins nothing"/></ChildList></Symdef>)",
                   R"(<Layer uuid="L"><ChildList><SceneObject uuid="O"><Geometries>
         <Geometry3D fileName="own.3ds">)" + moved + R"(</Geometry3D><Symbol symdef="nowhere"/><Symbol symdef="A"/>
         <Geometry3D fileName="own2.3ds"/></Geometries></SceneObject></ChildList></Layer>)"),
       "MVRSceneObject O <L> '' file=own.3ds "
       "[own.3ds {1,0,0}{0,1,0}{0,0,1}{1000,0,0} O/geometry3d/0]"
       " [x.glb {1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1} O/symbol/1/A/0 def=A]"
       " [y.glb {1,0,0,0}{0,1,0,0}{0,0,1,0}{1000,0,0,1} O/symbol/1/A/1 def=A]"
       " [own2.3ds {1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1} O/geometry3d/1]\nMVRLayer L <-> ''\n"},
      {"definitions that refer to each other",
       withSymdefs(R"(<Symdef uuid="A"><ChildList><Geometry3D fileName="a"/><Symbol symdef="B"/></ChildList></Symdef>
         <Symdef uuid="B"><ChildList><Geometry3D fileName="b"/><Symbol symdef="A"/></ChildList></Symdef>)",
                   R"(<Layer uuid="L"><ChildList><Truss uuid="T"><Geometries><Symbol symdef="A"/>
         </Geometries></Truss></ChildList></Layer>)"),
       "MVRTruss T <L> '' file=a [a {1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1} T/symbol/0/A/0 def=A]"
       " [b {1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1} T/symbol/0/A/1 def=A]\nMVRLayer L <-> ''\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.xml), c.expected) << c.name;
}

// A chain of definitions each holding the next one twice: 2^depth instances.
std::string doublingChain(int depth) {
  std::string symdefs;
  // Definition i refers to i + 1 twice, so the references point forward to definitions that have
  // not been read yet.
  for (int i = 0; i < depth; ++i)
    symdefs += "<Symdef uuid=\"D" + std::to_string(i) + "\"><ChildList><Symbol symdef=\"D" + std::to_string(i + 1) +
               "\"/><Symbol symdef=\"D" + std::to_string(i + 1) + "\"/></ChildList></Symdef>";
  // The last definition holds the single real geometry; without it the chain would multiply
  // nothing.
  symdefs += "<Symdef uuid=\"D" + std::to_string(depth) + "\"><ChildList><Geometry3D fileName=\"leaf.3ds\"/>" +
             "</ChildList></Symdef>";
  // The truss uses the first definition twice as well, which adds one more doubling: the object
  // would get 2^(depth + 1) instances.
  return withSymdefs(symdefs, R"(<Layer uuid="L"><ChildList><Truss uuid="T"><Geometries>
      <Symbol symdef="D0"/><Symbol symdef="D0"/></Geometries></Truss></ChildList></Layer>)");
}

// Two limits are at work. An object that passes its own limit is cut to 10000 instances with a
// warning and reading goes on; passing the limit of the whole file gives up the result and sets
// tooManyInstances.
TEST(SceneReader, CapsTheInstancesOfAnObjectAndOfTheWholeFile) {
  const std::string capped = "Object 'T': Symbol geometry expansion capped at 10000 instances \u2014 remaining parts "
                             "dropped (file likely malformed)";
  // Depth 12 gives 2 * 4096 = 8192, just under the cap. Depth 13 gives 16384, where each symbol
  // alone would fit with 8192, so the cap must apply to the object and not to a single symbol.
  // Depth 20 would be 2097152 and must still yield one warning, not one per dropped part.
  const struct {
    int depth;
    std::size_t instances;
    std::vector<std::string> warnings;
  } cases[] = {
      {12, 8192, {}},
      {13, 10000, {capped}},
      {20, 10000, {capped}},
  };
  for (const auto& c : cases) {
    const auto out = parse_gsd_xml_reporting(doublingChain(c.depth), [](const std::string&) {});
    // The truss and its layer; the truss closes first and is the object inspected below.
    ASSERT_EQ(out.objects.size(), 2u) << c.depth;
    EXPECT_FALSE(out.tooManyInstances) << c.depth;
    EXPECT_EQ(out.objects[0].geometries.size(), c.instances) << c.depth;
    EXPECT_EQ(out.warnings, c.warnings) << c.depth;
    // Model names are collected as a set, so thousands of instances of one file leave one entry.
    EXPECT_EQ(out.referencedModels, (std::set<std::string>{"leaf.3ds"}));
  }
  // 2^60 if the definitions were multiplied out; their capped lists alone pass the file's bound.
  const auto chained = parse_gsd_xml_reporting(doublingChain(60), [](const std::string&) {});
  EXPECT_TRUE(chained.tooManyInstances);
  EXPECT_TRUE(chained.objects.empty());
}

// `objects` trusses, each holding one symbol of a definition of `parts` model instances.
std::string sharedDefinition(int objects, int parts) {
  std::string symdef = "<Symdef uuid=\"D\"><ChildList>";
  // The parts share one file name; the limits concern the number of instances, not of distinct
  // models.
  for (int p = 0; p < parts; ++p) symdef += "<Geometry3D fileName=\"part.3ds\"/>";
  std::string trusses;
  for (int t = 0; t < objects; ++t)
    trusses += "<Truss uuid=\"T" + std::to_string(t) + "\"><Geometries><Symbol symdef=\"D\"/></Geometries></Truss>";
  return withSymdefs(symdef + "</ChildList></Symdef>", "<Layer uuid=\"L\"><ChildList>" + trusses + "</ChildList></Layer>");
}

// No object here passes its own cap, since 10000 parts is exactly allowed. Only the sum over the
// objects can trigger the stop.
TEST(SceneReader, StopsWhenTheSymbolsOfAllObjectsPassTheFilesBound) {
  // 24 trusses make 240000 instances and are accepted, 26 make 260000 and are not. A change of the
  // file's bound that leaves this range needs new counts here.
  const auto within = parse_gsd_xml_reporting(sharedDefinition(24, 10000), [](const std::string&) {});
  EXPECT_FALSE(within.tooManyInstances);
  ASSERT_EQ(within.objects.size(), 25u);
  // The last truss still has its full list, so staying within the bound costs no parts.
  EXPECT_EQ(within.objects[23].geometries.size(), 10000u);
  const auto beyond = parse_gsd_xml_reporting(sharedDefinition(26, 10000), [](const std::string&) {});
  EXPECT_TRUE(beyond.tooManyInstances);
  // A complete reading would give 27 objects, 26 trusses and the layer. Fewer than 26 shows that
  // reading ended early instead of only setting the flag at the end.
  EXPECT_LT(beyond.objects.size(), 26u);
}

// Guards the depth of the resolution rather than its size: the chain ends in one instance, but a
// resolver that called itself for each link would nest 50000 calls and could exhaust the stack.
TEST(SceneReader, ResolvesLongChainsOfDefinitions) {
  std::string symdefs;
  const int length = 50000;
  for (int i = 0; i < length; ++i)
    symdefs += "<Symdef uuid=\"D" + std::to_string(i) + "\"><ChildList><Symbol symdef=\"D" + std::to_string(i + 1) +
               "\"/></ChildList></Symdef>";
  symdefs += "<Symdef uuid=\"D" + std::to_string(length) + "\"><ChildList><Geometry3D fileName=\"end.3ds\"/>" +
             "</ChildList></Symdef>";
  const auto out = parse_gsd_xml_reporting(
      withSymdefs(symdefs, R"(<Layer uuid="L"><ChildList><Truss uuid="T"><Geometries><Symbol symdef="D0"/>
      </Geometries></Truss></ChildList></Layer>)"),
      [](const std::string&) {});
  ASSERT_EQ(out.objects.size(), 2u);
  ASSERT_EQ(out.objects[0].geometries.size(), 1u);
  EXPECT_EQ(out.objects[0].geometries[0].fileName, "end.3ds");
}

// Checks both callbacks: the total comes first, then a type for each object as it closes. The
// fixture inside the definition is no object of the scene and must not be reported.
TEST(SceneReader, CountsAndReportsTheCountedKinds) {
  const std::string xml = withSymdefs(R"(<Symdef uuid="D"><ChildList><Fixture uuid="in definition"/></ChildList>
      </Symdef>)", R"(<Layer uuid="L"><ChildList><Fixture uuid="F"/><Truss uuid="T"></Truss><FocusPoint uuid="P"/>
      <Support uuid="S"/><GroupObject uuid="G"><ChildList><SceneObject uuid="O"/></ChildList></GroupObject>
      <VideoScreen uuid="V"/></ChildList></Layer>)");
  // Both callbacks write to the same list, so their relative order can be compared in one go.
  std::vector<std::string> reported;
  parse_gsd_xml_reporting(
      xml, [&](const std::string& type) { reported.push_back(type); },
      [&](std::uint32_t counted) {
        // The total must be known before the first object is reported, which lets a caller show
        // progress against it.
        EXPECT_TRUE(reported.empty());
        reported.push_back(std::to_string(counted));
      });
  // The total is 5 although eight types follow, so it covers only some kinds and cannot serve as
  // the number of reports to expect. The scene object precedes its group because the group closes
  // later. A second call with a total would add another entry and fail here.
  EXPECT_EQ(reported, (std::vector<std::string>{"5", "MVRFixture", "MVRTruss", "MVRFocusPoint", "MVRSupport",
                                                "MVRSceneObject", "MVRGroupObject", "MVRVideoScreen", "MVRLayer"}));
}

}  // namespace
}  // namespace kalverin::mvr
