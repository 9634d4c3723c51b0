// Times parse_gdtf_file on a large generated fixture type next to a bare pass
// of the XML reader over the same description, and prints the ratio.
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/gdtf.h"
#include "gdtf/simplified_document.h"
#include "xml/xml_reader.h"

namespace {

using namespace kalverin;

constexpr int kPixels = 4000;
constexpr int kModes = 8;
constexpr int kChannelsPerMode = 2000;

std::string largeDescription() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.2\">\n"
      "<FixtureType Name=\"Bench Bar\" ShortName=\"BB\" Manufacturer=\"Bench\" FixtureTypeID=\"id\">\n"
      "<AttributeDefinitions><Attributes>\n";
  for (int i = 0; i < 200; ++i)
    xml += "<Attribute Name=\"Attr" + std::to_string(i) + "\" Pretty=\"A\" Feature=\"Color.RGB\"/>\n";
  xml += "</Attributes></AttributeDefinitions>\n<Models>\n";
  for (int i = 0; i < 50; ++i) {
    xml += "<Model Name=\"M" + std::to_string(i) + "\" Length=\"0.1\" Width=\"0.2\" Height=\"0.3\" File=\"m\"/>\n";
  }
  xml +=
      "</Models>\n<Geometries>\n<Geometry Name=\"Body\" Model=\"M0\" "
      "Position=\"{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}\">\n";
  for (int i = 0; i < kPixels; ++i) {
    xml += "<GeometryReference Name=\"P" + std::to_string(i) +
           "\" Geometry=\"Pixel\" Position=\"{1,0,0,0}{0,1,0,0}{0,0,1,0}{" + std::to_string(i) +
           ",0,0,1}\"><Break DMXBreak=\"1\" DMXOffset=\"" + std::to_string(1 + 3 * i) + "\"/></GeometryReference>\n";
  }
  for (int i = 0; i < 500; ++i) {
    xml += "<Axis Name=\"Tilt" + std::to_string(i) +
           "\"><Geometry Name=\"Head\"><Beam Name=\"Beam\" BeamType=\"Wash\"/>"
           "<FilterColor Name=\"F\"/></Geometry></Axis>\n";
  }
  xml += "</Geometry>\n<Geometry Name=\"Pixel\"/>\n</Geometries>\n<DMXModes>\n";
  for (int m = 0; m < kModes; ++m) {
    xml += "<DMXMode Name=\"Mode " + std::to_string(m) + "\" Geometry=\"Body\"><DMXChannels>\n";
    for (int c = 0; c < kChannelsPerMode; ++c) {
      auto geometry = c % 2 ? "Pixel" : "Body";
      xml += "<DMXChannel DMXBreak=\"1\" Offset=\"" + std::to_string(c % 3 + 1) + "\" Geometry=\"" + geometry +
             "\"><LogicalChannel Attribute=\"Dimmer\"><ChannelFunction Name=\"Dim\"/></LogicalChannel></DMXChannel>\n";
    }
    xml += "</DMXChannels></DMXMode>\n";
  }
  return xml + "</DMXModes>\n</FixtureType>\n</GDTF>\n";
}

void writeArchive(const std::filesystem::path& path, const std::string& xml) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  zip_source_t* source = zip_source_buffer(archive, xml.data(), xml.size(), 0);
  zip_file_add(archive, "description.xml", source, ZIP_FL_OVERWRITE);
  zip_close(archive);
}

// The median time of `runs` calls, in milliseconds.
double medianMs(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  auto xml = largeDescription();
  auto path = std::filesystem::temp_directory_path() / "kalverin-bench.gdtf";
  writeArchive(path, xml);

  CommandSpec parse;
  for (auto& spec : gdtfCommands()) {
    if (spec.name == "parse_gdtf_file") parse = spec;
  }
  Args args;
  args.set("path", path.string());
  std::size_t answerSize = 0;
  double command =
      medianMs(15, [&] { answerSize = parse.run(args).json()["data"].get_ref<const std::string&>().size(); });
  double simplify = medianMs(15, [&] { gdtf::simplify_gdtf_xml(xml); });
  std::size_t events = 0;
  double reader = medianMs(15, [&] {
    xml::PullReader pull(xml);
    events = 0;
    while (pull.next().kind != xml::EventKind::Eof) ++events;
  });
  std::filesystem::remove(path);

  std::printf("description: %zu bytes, %zu XML events, %d geometry references, %d modes x %d channels\n", xml.size(),
              events, kPixels, kModes, kChannelsPerMode);
  std::printf("parse_gdtf_file (archive, model, document): %8.2f ms (document %zu bytes)\n", command, answerSize);
  std::printf("simplify_gdtf_xml (text in memory):          %8.2f ms\n", simplify);
  std::printf("XML reader pass only:                        %8.2f ms\n", reader);
  std::printf("ratio parse_gdtf_file / reader pass:         %8.2f\n", command / reader);
}
