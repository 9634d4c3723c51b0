// Writes the fuzzers' first inputs: the members of the real sample files, the
// show of every kind the export's tests check, and the archives, descriptions,
// scenes and JSON texts the tests build.
// Usage: kalverin-fuzz-seeds TESTDATA_DIR GOLDEN_DIR OUT_DIR (one folder per target is made).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "commands/registry.h"
#include "fixtures.h"
#include "gdtf_test_support.h"
#include "model_files.h"
#include "mvr/own_records.h"
#include "zip/zip_reader.h"

namespace {

namespace fs = std::filesystem;
using kalverin::test::entry;
using kalverin::test::glb;
using kalverin::test::Method;
using kalverin::test::tdsWithTexture;
using kalverin::test::zipArchive;

// 1 << 20 is 1,048,576 bytes; a seed of exactly that size is still written, one byte more is not.
constexpr std::size_t kMaxSeed = 1 << 20;  // the fuzzers' -max_len

// Numbers the seeds of each target separately and writes each to its own file. The target string
// becomes the folder name, so it has to be spelled as in the table of targets.cpp.
class Seeds {
 public:
  explicit Seeds(fs::path out) : out_(std::move(out)) {}

  void add(const std::string& target, const std::string& bytes) {
    // An oversized seed is dropped without a message and uses up no number. Empty bytes pass, and
    // give an empty file.
    if (bytes.size() > kMaxSeed) return;
    const fs::path folder = out_ / target;
    fs::create_directories(folder);
    // A new target's count starts at 0, so its first file is seed-1. Running again over the same
    // folder overwrites equal numbers but leaves higher ones from a longer run in place.
    std::ofstream(folder / ("seed-" + std::to_string(++count_[target])), std::ios::binary) << bytes;
  }

 private:
  fs::path out_;
  std::map<std::string, int> count_;
};

// A file that cannot be opened gives an empty string, not an error.
std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives an empty string when the archive does not open, the name is not found, or the member
// cannot be opened or read; a caller cannot tell these from an empty member.
std::string memberText(const fs::path& archivePath, const std::string& name) {
  auto opened = kalverin::zip::ZipReader::open(archivePath);
  // get_if points into the variant it is given, so opened, member and bytes have to stay named
  // locals for as long as archive, readable and read are used.
  auto* archive = std::get_if<kalverin::zip::ZipReader>(&opened);
  if (archive == nullptr) return {};
  const auto index = archive->find(name);
  if (!index) return {};
  auto member = archive->openMember(*index);
  auto* readable = std::get_if<kalverin::zip::ZipMember>(&member);
  if (readable == nullptr) return {};
  auto bytes = readable->readAll();
  auto* read = std::get_if<kalverin::zip::Bytes>(&bytes);
  return read ? std::string(read->begin(), read->end()) : std::string();
}

// The real sample files: whole archives, and the descriptions inside them.
void addSampleFiles(Seeds& seeds, const fs::path& testData) {
  for (const auto& file : fs::recursive_directory_iterator(testData)) {
    // The comparison is case-sensitive: a file ending in .GDTF is passed over.
    const auto extension = file.path().extension();
    if (extension != ".gdtf" && extension != ".mvr") continue;
    seeds.add("zip_reader", fileBytes(file.path()));
    const bool gdtf = extension == ".gdtf";
    // Only .mvr files go to the importer; a .gdtf file serves the ZIP reader and, through its
    // description, the XML readers.
    if (!gdtf) seeds.add("archive_import", fileBytes(file.path()));
    const std::string xml = memberText(file.path(), gdtf ? "description.xml" : "GeneralSceneDescription.xml");
    seeds.add("xml_reader", xml);
    seeds.add(gdtf ? "gdtf_description" : "scene_description", xml);
  }
}

// Covers each compression method with one archive of two members, a short description and 300
// equal letters, then adds two archives with unusual members.
void addArchives(Seeds& seeds) {
  const std::string description = R"(<?xml version="1.0"?><GDTF><FixtureType Name="F"/></GDTF>)";
  for (auto method : {Method::Stored, Method::Deflate, Method::Bzip2, Method::Zstd})
    seeds.add("zip_reader", zipArchive({entry("description.xml", description, method),
                                        entry("models/gltf/Body.glb", std::string(300, 'g'), method)}));
  // Bit 0 of a ZIP member's flags marks it as encrypted. Only the flag is set here, so a reader
  // meets the mark beside members it can read.
  auto encrypted = entry("thumbnail.png", "png", Method::Stored);
  encrypted.flags = 1;
  // The name ending in a slash and the empty body make a folder entry.
  seeds.add("zip_reader", zipArchive({entry("models/3ds/", "", Method::Stored), entry("wheels/gobo1.png", "gobo"),
                                      encrypted, entry("thumbnail.svg", "<svg/>", Method::Zstd)}));
  // The fixture's extension is in capitals and its file lies in a subfolder, so a lookup by exact
  // lower-case name does not find it.
  seeds.add("zip_reader", zipArchive({entry("GeneralSceneDescription.xml", "<GeneralSceneDescription/>"),
                                      entry("fixtures/Spot.GDTF", "gdtf"), entry("models/truss.3ds", "3ds")}));
}

// Builds the description in three parts, so that the readers get the geometries with their modes,
// the remaining sections alone, and everything together: three documents for two targets, six
// seeds.
void addDescriptions(Seeds& seeds) {
  // Two references place the same Pixel geometry at different offsets, 10 and 20, one with a
  // numbered break and one with the word Overwrite. A further geometry sits inside a FilterColor.
  const std::string pixels =
      R"(<Geometries><Geometry Name="Body" Model="Base" Position="{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}">
      <Axis Name="Yoke"><Beam Name="Beam" BeamType="Spot"/><FilterColor Name="C"><Geometry Name="hidden"/></FilterColor>
      </Axis><GeometryReference Name="P1" Geometry="Pixel"><Break DMXBreak="1" DMXOffset="10"/></GeometryReference>
      <GeometryReference Name="P2" Geometry="Pixel"><Break DMXBreak="Overwrite" DMXOffset="20"/></GeometryReference>
      <WiringObject Name="Power" ConnectorType="PowerCon" ElectricalPayLoad="120.5" CosPhi="0.9" ComponentType="Input"/>
      </Geometry><Geometry Name="Pixel"/></Geometries>)";
  // The offset "1,2" spreads one channel over two DMX slots, and 512 is the last slot of a
  // universe. The second mode has neither geometry nor channels.
  const std::string modes = R"(<DMXModes><DMXMode Name="Mode 1" Geometry="Body"><DMXChannels>
      <DMXChannel DMXBreak="1" Offset="1,2" Geometry="Pixel"/><DMXChannel DMXBreak="2" Offset="512" Geometry="Body"/>
      </DMXChannels></DMXMode><DMXMode Name="Empty"/></DMXModes>)";
  // The numbers come in several spellings: plain decimals, the exponent form 1e-1, the word inf,
  // and three values joined by commas.
  const std::string rest = R"(<AttributeDefinitions><Attribute Name="Dimmer" Pretty="Dim" Feature="Dimmer.Dimmer"
      PhysicalUnit="LuminousIntensity"/></AttributeDefinitions><Wheels><Wheel Name="Gobo"><Slot Name="Open"
      Color="0.3127,0.3290,100.000000"/></Wheel></Wheels><Models><Model Name="Base" Length="0.2" Width="1e-1"
      Height="inf" PrimitiveType="Base" File="base"/></Models><PhysicalDescriptions><Properties><Weight Value="12.5"/>
      <LegHeight Value="0.1"/></Properties><Connectors><Connector Name="DMX" Type="XLR5"/></Connectors>
      </PhysicalDescriptions>)";
  for (const auto& inner : {pixels + modes, rest, pixels + modes + rest})
    for (const auto& target : {"gdtf_description", "xml_reader"}) seeds.add(target, kalverin::test::fixtureXml(inner));
}

// Both arguments are pasted in unescaped, so callers may pass broken XML on purpose. The position
// P and the class C defined here are the ones the fixture in addScenes refers to.
std::string scene(const std::string& symdefs, const std::string& layers) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GeneralSceneDescription verMajor=\"1\" verMinor=\"6\"><Scene>"
         "<AUXData><Symdefs>" + symdefs + "</Symdefs><Positions><Position uuid=\"P\" name=\"FOH\"/></Positions>"
         "<Class uuid=\"C\" name=\"Lights\"/></AUXData><Layers>" + layers + "</Layers></Scene></GeneralSceneDescription>";
}

void addScenes(Seeds& seeds) {
  // Symbol A contains B and B contains A, so a resolver that follows symbols without a guard would
  // never end. A matrix is four rows of three numbers, the last being the offset: B sits at 10.5,
  // 0, -2000 inside A, turned a quarter about the third axis.
  const std::string symdefs = R"(<Symdef uuid="A" name="Truss part"><ChildList><Geometry3D fileName="a.3ds">
      <Matrix>{1,0,0}{0,1,0}{0,0,1}{0,0,500}</Matrix></Geometry3D><Symbol symdef="B"><Matrix>{0,1,0}{-1,0,0}{0,0,1}
      {10.5,0,-2e3}</Matrix></Symbol></ChildList></Symdef><Symdef uuid="B"><ChildList><Geometry3D fileName="b.glb"/>
      <Symbol symdef="A"/></ChildList></Symdef>)";
  // The address 513 is one past a universe of 512, so counted through it is universe 2, address 1;
  // the address 0 lies below the first one. Focus FP is defined later in the same layer, while no
  // object has the uuid F0 that Multipatch names. The last layer is opened and never closed, so
  // the closing Layers tag does not match, but only after all other objects have been read.
  const std::string layers = R"(<Layer uuid="L" name="Rig &amp; floor"><Matrix>{1,0,0}{0,1,0}{0,0,1}{0,0,0}</Matrix>
      <ChildList><Fixture uuid="F" name="Spot 1"><Matrix>{1,0,0}{0,1,0}{0,0,1}{500,0,1200}</Matrix>
      <GDTFSpec>Maker@Spot.gdtf</GDTFSpec><GDTFMode>Mode 1</GDTFMode><FixtureID>101</FixtureID>
      <FixtureIDNumeric>101</FixtureIDNumeric><UnitNumber>3</UnitNumber><CustomId>-7</CustomId><Classing>C</Classing>
      <Position>P</Position><Focus>FP</Focus><Function>Wash</Function><Multipatch>F0</Multipatch>
      <DMXInvertPan>Yes</DMXInvertPan><DMXInvertTilt>no</DMXInvertTilt><Color>0.3127, 0.3290, 100</Color>
      <Addresses><Address break="1">513</Address><Address>0</Address></Addresses></Fixture>
      <Truss uuid="T"><Geometries><Symbol uuid="S" symdef="A"><Matrix>{1,0,0}{0,1,0}{0,0,1}{1000,0,0}</Matrix></Symbol>
      <Geometry3D fileName="own.3ds"/></Geometries></Truss><Fixture name="no uuid"/><FocusPoint uuid="FP"/>
      <GroupObject uuid="G"><ChildList><SceneObject uuid="O"/><Support uuid="SU"/><VideoScreen uuid="V"/>
      <Projector uuid="PR"/></ChildList></GroupObject><Foo/></ChildList></Layer><Layer uuid="cut">)";
  seeds.add("scene_description", scene(symdefs, layers));
  seeds.add("xml_reader", scene(symdefs, layers));
  // Members of one name in several folders, names no file can have, a model the scene names twice.
  seeds.add("archive_import",
            zipArchive({entry("GeneralSceneDescription.xml", scene(symdefs, layers)),
                        entry("a/Maker@Spot.gdtf", "first spot"), entry("b/Maker@Spot.gdtf", "second spot"),
                        entry("c/Maker@Spot.gdtf", "first spot"), entry("C:\\types\\Wash.gdtf", "wash", Method::Zstd),
                        entry(std::string(300, 'n') + ".gdtf", "long"), entry("a.3ds", "a model"),
                        entry("models/a.3ds", "another a"), entry("b.glb", "b", Method::Bzip2),
                        entry("own.3ds", std::string(4000, 'o'), Method::Stored), entry("dir/", "")}));
  // The bracket inside the DTD's comment must not be taken for the end of the internal subset. The
  // references in g:b decode to <AB", and the tag-like text in the CDATA section is plain text,
  // not an element.
  seeds.add("xml_reader", R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY e "x"> <!-- ] -->]><!-- c --><?pi x?>
      <g:r xmlns:g="urn:x" a='1' g:b="&lt;&#65;&#x42;&quot;"><![CDATA[ <text> ]]> t&amp;t <e/></g:r>)");
}

// The show of every kind, as the export's records and as what the export writes of it: the scene
// description and our own records, in an archive beside the files they name. Members are stored,
// so that mutations reach the texts themselves.
void addShowOfEveryKind(Seeds& seeds, const fs::path& golden, const fs::path& testData) {
  for (const char* show : {"every_kind_show.json", "round_trip_show.json"})
    seeds.add("export_records", fileBytes(golden / show));
  const std::string xml = fileBytes(golden / "every_kind.xml");
  seeds.add("scene_description", xml);
  seeds.add("xml_reader", xml);
  // A whole GDTF archive from the test data, used below under two member names, so the import
  // meets an archive within the archive.
  const std::string fixtureType =
      fileBytes(testData / "gdtf" / "Test@Channel_Layout_Test_v1-2@replicated_v1-1_channel_layout_test.gdtf");
  // The first image's address is percent-encoded and means the member "tex/Cap paint.png"; the
  // second carries its data inline and needs no member.
  const std::string model = R"({"asset":{"version":"2.0"},"buffers":[{"uri":"cap.bin","byteLength":3}],)"
                            R"("images":[{"uri":"tex/Cap%20paint.png"},{"uri":"data:image/png;base64,AAAA"}]})";
  // References and members differ in ways a lookup has to bridge: the truss asks for BRICK.JPG
  // while the archive holds models/Brick.jpg, and ../wall.png from models/wall.glb leads to the
  // root. No member matches piece.jpg, the texture of the set piece.
  const std::string archive = zipArchive({
      entry("GeneralSceneDescription.xml", xml, Method::Stored),
      entry(kalverin::mvr::ownRecordsMember(), fileBytes(golden / "every_kind_own_records.json"), Method::Stored),
      entry("Maker@Spot.gdtf", fixtureType, Method::Stored),
      entry("fixtures/Maker@Truss.gdtf", fixtureType),
      entry("truss.3ds", tdsWithTexture("BRICK.JPG"), Method::Stored),
      entry("models/Brick.jpg", "brick"),
      entry("truss cap.glb", glb(model), Method::Stored),
      entry("cap.bin", "bin"),
      entry("tex/Cap paint.png", "paint"),
      entry("truss end.glb", glb(R"({"asset":{"version":"2.0"}})")),
      entry("models/wall.glb", glb(R"({"images":[{"uri":"../wall.png"}]})")),
      entry("wall.png", "wall"),
      entry("set piece.3ds", tdsWithTexture("piece.jpg")),
      entry("movie.mp4", "movie"),
      entry("clip.mp4", "clip"),
      entry("media/show.mp4", "show"),
      entry("logo.png", "logo"),
  });
  seeds.add("archive_import", archive);
  seeds.add("zip_reader", archive);
}

// Mixes the two shapes a record can take, an object with keys or a bare array: universe 1, address
// 1 is spelled out with keys, and the next address is just [2,512]. It also holds nulls, an empty
// matrix, an unknown nested key, and 9223372036854775807, the largest signed 64-bit integer.
std::string showJson() {
  return R"({"name":"Show","objects":[{"type":"MVRLayer","uuid":"L","name":"Layer","matrix":"{1,0,0}{0,1,0}{0,0,1}{0,0,0}",)"
         R"("classing":null,"layerColor":"#ff0000","children":[{"type":"MVRFixture","uuid":"F","name":"Spot \"1\"\u00e9",)"
         R"("matrix":"{1,0,0}{0,1,0}{0,0,1}{500,0,1200}","classing":"C","gdtfSpec":"Maker@Spot.gdtf","gdtfMode":"M",)"
         R"("fixtureID":"101","fixtureIDNumeric":101,"addresses":[{"universe":1,"address":1,"breakId":0},[2,512]],)"
         R"("unitNumber":-3,"focus":"FP","mvrPosition":"P","color":{"x":0.3127,"y":0.329,"Y":100},)"
         R"("dmxInvertPan":true,"dmxInvertTilt":false,"function":"Wash","customId":9223372036854775807,)"
         R"("multipatch":"F0","unknown":[{"deep":[1,2.5e-3,null]}]},{"type":"MVRTruss","uuid":"T","name":"Truss",)"
         R"("matrix":"","length":2.5,"geometryFile":"truss.3ds","geometries":[{"fileName":"a.3ds","matrix":null},)"
         R"(["b.3ds","{1,0,0}{0,1,0}{0,0,1}{0,0,0}"]],"classColor":"#00ff00","classVisible":true},)"
         R"(["MVRSupport","S","Support","{1,0,0}{0,1,0}{0,0,1}{0,0,0}"]]}],"positions":[{"uuid":"P","name":"FOH"}]})";
}

// One arguments object per command, each key with a value of its kind.
void addCommandArgs(Seeds& seeds) {
  // The seeds follow the program's own command table, so a new command gets its seed when this
  // tool runs again.
  for (const auto& command : kalverin::allCommands()) {
    kalverin::Json args = kalverin::Json::object();
    for (const auto& arg : command.args) {
      // There is no default case, so a compiler that warns about unhandled enum values points here
      // when a kind is added.
      switch (arg.kind) {
        case kalverin::ArgKind::Text: args[arg.key] = "/tmp/a b/\u00e9.gdtf"; break;
        case kalverin::ArgKind::Path: args[arg.key] = "/tmp/kalverin-fuzz/a b/\u00e9.mvr"; break;
        case kalverin::ArgKind::OptionalPath: args[arg.key] = "/tmp/kalverin-fuzz/out"; break;
        // The key is present with a null value, which is a different input from leaving it out.
        case kalverin::ArgKind::OptionalText: args[arg.key] = nullptr; break;
        case kalverin::ArgKind::TextList: args[arg.key] = {"Maker@Spot.gdtf", "x"}; break;
        // 0 and 255 are the smallest and largest values of a byte.
        case kalverin::ArgKind::Bytes: args[arg.key] = {0, 255, 17}; break;
        // The largest 32-bit value; one more would no longer fit.
        case kalverin::ArgKind::U32: args[arg.key] = 4294967295u; break;
        case kalverin::ArgKind::Record:
          // One record with keys and one as an array, the same two shapes as in showJson.
          args[arg.key] = kalverin::Json::parse(R"([{"archiveName":"a.gdtf","sourcePath":"/a"},["m/b.3ds","/b"]])");
          break;
        case kalverin::ArgKind::Channel: args[arg.key] = {{"__channel", 7}}; break;
        // These kinds add no key, so a command that takes nothing else gets an empty object.
        case kalverin::ArgKind::App:
        case kalverin::ArgKind::GdtfSession: break;
      }
    }
    seeds.add("command_args", args.dump());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: kalverin-fuzz-seeds TESTDATA_DIR GOLDEN_DIR OUT_DIR\n";
    return 2;
  }
  Seeds seeds{fs::path(argv[3])};
  addSampleFiles(seeds, argv[1]);
  // This takes the golden folder first and the test data second, the reverse of the command line.
  // The order of the calls here also fixes the seed numbers, as the functions share one count per
  // target.
  addShowOfEveryKind(seeds, argv[2], argv[1]);
  addArchives(seeds);
  addDescriptions(seeds);
  addScenes(seeds);
  // Comes after the two golden shows, so it is normally seed-3 of its target.
  seeds.add("export_records", showJson());
  addCommandArgs(seeds);
  return 0;
}
