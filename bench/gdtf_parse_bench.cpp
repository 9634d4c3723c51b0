// Times parse_gdtf_file on large generated fixture types next to a bare pass of the XML
// reader over the same description, and prints the ratio and the memory the command held
// at its peak beside the description's size: a fixture type of many pixels and modes, and
// descriptions of about 100 MB, one of modes and channels (what real files hold most of) and
// one of geometries (whose simplified document is largest).
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/gdtf.h"
#include "lib/arg_decoding.h"
#include "xml/xml_reader.h"

namespace {

using namespace kalverin;

std::string header() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.2\">\n"
         "<FixtureType Name=\"Bench Bar\" ShortName=\"BB\" Manufacturer=\"Bench\" FixtureTypeID=\"id\">\n"
         "<AttributeDefinitions><Attributes>\n";
}

std::string models() {
  std::string xml = "</Attributes></AttributeDefinitions>\n<Models>\n";
  for (int i = 0; i < 50; ++i)
    xml += "<Model Name=\"M" + std::to_string(i) + "\" Length=\"0.1\" Width=\"0.2\" Height=\"0.3\" File=\"m\"/>\n";
  return xml + "</Models>\n";
}

std::string pixelReference(int i) {
  return "<GeometryReference Name=\"P" + std::to_string(i) + "\" Geometry=\"Pixel\" Position=\"{1,0,0,0}{0,1,0,0}{0,0,1,0}{" +
         std::to_string(i) + ",0,0,1}\"><Break DMXBreak=\"1\" DMXOffset=\"" + std::to_string(1 + 3 * i) +
         "\"/></GeometryReference>\n";
}

// A channel with its logical channel, function and sets, numbered as real files are.
std::string channel(int c) {
  const char* geometry = c % 2 ? "Pixel" : "Body";
  const std::string n = std::to_string(c);
  return "<DMXChannel DMXBreak=\"1\" Offset=\"" + std::to_string(c % 3 + 1) + "\" Geometry=\"" + geometry +
         "\"><LogicalChannel Attribute=\"Attr" + std::to_string(c % 200) + "\"><ChannelFunction Name=\"Dim " + n +
         "\" DMXFrom=\"" + std::to_string(c * 7 % 256) + "/1\" PhysicalTo=\"" + std::to_string(c * 13 % 1000) +
         "\"><ChannelSet Name=\"Off " + n + "\" DMXFrom=\"0/1\"/><ChannelSet Name=\"On " + n + "\" DMXFrom=\"" +
         std::to_string(c % 255 + 1) + "/1\"/></ChannelFunction></LogicalChannel></DMXChannel>\n";
}

// Pixels referenced from one body and modes of channels over them.
std::string modesDescription(int pixels, int modes, int channelsPerMode) {
  std::string xml = header();
  for (int i = 0; i < 200; ++i)
    xml += "<Attribute Name=\"Attr" + std::to_string(i) + "\" Pretty=\"A\" Feature=\"Color.RGB\"/>\n";
  xml += models() + "<Geometries>\n<Geometry Name=\"Body\" Model=\"M0\" Position=\"{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}\">\n";
  for (int i = 0; i < pixels; ++i) xml += pixelReference(i);
  for (int i = 0; i < 500; ++i)
    xml += "<Axis Name=\"Tilt" + std::to_string(i) +
           "\"><Geometry Name=\"Head\"><Beam Name=\"Beam\" BeamType=\"Wash\"/><FilterColor Name=\"F\"/></Geometry></Axis>\n";
  xml += "</Geometry>\n<Geometry Name=\"Pixel\"/>\n</Geometries>\n<DMXModes>\n";
  for (int m = 0; m < modes; ++m) {
    xml += "<DMXMode Name=\"Mode " + std::to_string(m) + "\" Geometry=\"Body\"><DMXChannels>\n";
    for (int c = 0; c < channelsPerMode; ++c) xml += channel(c);
    xml += "</DMXChannels></DMXMode>\n";
  }
  return xml + "</DMXModes>\n</FixtureType>\n</GDTF>\n";
}

// A tree of geometries of about `bytes`: heads on axes on yokes, each with beams and references.
std::string geometriesDescription(std::size_t bytes) {
  std::string xml = header() + models() + "<Geometries>\n";
  for (int yoke = 0; xml.size() < bytes; ++yoke) {
    const std::string n = std::to_string(yoke);
    xml += "<Geometry Name=\"Base" + n + "\" Model=\"M1\" Position=\"{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0," + n +
           ",1}\"><Axis Name=\"Pan" + n + "\" Model=\"M2\"><Axis Name=\"Tilt" + n + "\" Model=\"M3\"><Beam Name=\"Beam" +
           n + "\" Model=\"M4\" BeamType=\"Spot\"/>" + pixelReference(yoke) + "<WiringObject Name=\"Power\" "
           "ConnectorType=\"PowerCon\" ElectricalPayLoad=\"120\" CosPhi=\"0.9\" ComponentType=\"Input\"/>"
           "</Axis></Axis></Geometry>\n";
  }
  xml += "<Geometry Name=\"Pixel\"/>\n</Geometries>\n<DMXModes><DMXMode Name=\"Mode\" Geometry=\"Base0\"><DMXChannels>";
  for (int c = 0; c < 512; ++c) xml += channel(c);
  return xml + "</DMXChannels></DMXMode></DMXModes>\n</FixtureType>\n</GDTF>\n";
}

void writeArchive(const std::filesystem::path& path, const std::string& xml) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  zip_source_t* source = zip_source_buffer(archive, xml.data(), xml.size(), 0);
  zip_file_add(archive, "description.xml", source, ZIP_FL_OVERWRITE);
  zip_close(archive);
}

double elapsedMs(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median time of `runs` calls, in milliseconds.
double medianMs(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(elapsedMs(work));
  return median(times);
}

struct SideBySide {
  double first, second;  // the median times, in milliseconds
  double ratio;          // the median of the ratios of each first run to the second beside it
};

// Runs two jobs in turn: on a shared machine two runs side by side meet the same load.
// `between` runs before each first job, off the clock.
SideBySide sideBySide(int runs, const std::function<void()>& between, const std::function<void()>& first,
                      const std::function<void()>& second) {
  std::vector<double> firsts, seconds, ratios;
  for (int i = 0; i < runs; ++i) {
    between();
    firsts.push_back(elapsedMs(first));
    seconds.push_back(elapsedMs(second));
    ratios.push_back(firsts.back() / seconds.back());
  }
  return {median(firsts), median(seconds), median(ratios)};
}

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM").
std::size_t statusBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1)) * 1024;
  return 0;
}

// The most memory `work` held at once above what the process held before, in bytes.
std::size_t peakBytes(const std::function<void()>& work) {
  std::ofstream("/proc/self/clear_refs") << "5";  // the high-water mark starts again from now
  const std::size_t before = statusBytes("VmRSS");
  work();
  return statusBytes("VmHWM") - before;
}

void measure(const char* name, const std::string& xml, int runs) {
  const auto path = std::filesystem::temp_directory_path() / ("kalverin-bench-" + std::to_string(::getpid()) + ".gdtf");
  writeArchive(path, xml);
  CommandSpec parse;
  for (auto& spec : gdtfCommands())
    if (spec.name == "parse_gdtf_file") parse = spec;
  const Result<ArgValues> args = decodeArgs(parse, Json{{"path", path.string()}}, std::nullopt, {});
  std::size_t answerSize = 0;
  std::string outcome = "read";
  // As the dispatcher runs it: the answer's text written, ready to cross to the page.
  const auto run = [&] {
    ArgValues values = *args;
    const Answer answer = parse.run(std::move(values)).written();
    if (!answer.ok()) outcome = "refused: " + answer.errorText();
    answerSize = answer.textFile() ? answer.textFile()->size() : answer.text().size();
  };
  const std::size_t peak = peakBytes(run);
  const double command = medianMs(runs, run);
  // The parse alone, on the description's text in memory: the model read and the answer
  // written, beside a bare pass of the XML reader. The answer is let go off the clock, as the
  // page lets go of it once it has it.
  std::optional<Answer> answer;
  std::size_t events = 0;
  const SideBySide parsing = sideBySide(
      runs, [&] { answer.reset(); }, [&] { answer = simplifiedAnswer(xml); },
      [&] {
        xml::PullReader pull(xml);
        events = 0;
        while (pull.next().kind != xml::EventKind::Eof) ++events;
      });
  answer.reset();
  std::filesystem::remove(path);
  const double mib = 1024.0 * 1024.0;
  std::printf("%s: %.1f MiB, %zu XML events; %s\n", name, xml.size() / mib, events, outcome.c_str());
  std::printf("  parse_gdtf_file %.1f ms; parsing the text in memory into the answer %.1f ms\n", command,
              parsing.first);
  std::printf("  XML reader pass alone %.1f ms; ratio of parsing to it %.2f; answer %.1f MiB\n", parsing.second,
              parsing.ratio, answerSize / mib);
  // The answer's memory file is not mapped here, so it is added to what the process held.
  std::printf("  memory at the peak %.1f MiB above the start with the answer, %.2f x the description\n",
              (peak + answerSize) / mib, static_cast<double>(peak + answerSize) / static_cast<double>(xml.size()));
}

}  // namespace

int main() {
  measure("fixture type of 4000 pixels, 8 modes x 2000 channels", modesDescription(4000, 8, 2000), 15);
  measure("100 MB description of modes and channels", modesDescription(4000, 180, 2000), 9);
  measure("100 MB description of geometries", geometriesDescription(100u << 20), 9);
}
