// The readers of outside input, each as one function of the raw input: the
// libFuzzer entry points call them, and the regression test runs every kept
// input through them. A reader that crashes, throws something other than its own
// refusal or trips a sanitizer is a finding.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace kalverin::fuzz {

enum class Outcome { Read, Refused };

using Run = Outcome (*)(std::string_view input);

struct Target {
  std::string_view name;  // of the fuzzer and of its folder of kept inputs
  Run run;
  // The processor time an empty input may take under the sanitizers; see secondsAllowed.
  double baseSeconds;
};

// The processor time an input of `size` bytes may take under the sanitizers: the target's base
// and more for each MiB, so that an input is slow only when its size does not explain its time;
// processor time, so that a loaded machine does not make it slow.
double secondsAllowed(const Target& target, std::size_t size);

// Every event of the XML pull reader, attributes and references decoded.
Outcome readXml(std::string_view input);
// Every member of a ZIP archive: listed, found by name, opened and read.
Outcome readZip(std::string_view input);
// The export records of `export_mvr`'s showJson, and the scene description written from them,
// which must be well-formed XML.
Outcome readExportRecords(std::string_view input);
// One call's JSON arguments decoded for every command of the program.
Outcome decodeCommandArgs(std::string_view input);
// A GDTF description.xml turned into the simplified document.
Outcome readGdtfDescription(std::string_view input);
// A GeneralSceneDescription.xml with its symbol definitions resolved.
Outcome readSceneDescription(std::string_view input);
// An MVR archive imported twice into a temporary data folder: members chosen, unpacked and
// named, the archive kept; the source, the kept copy and the folders are checked after.
Outcome importArchive(std::string_view input);

std::span<const Target> targets();
// The target whose run is `run`.
const Target& targetOf(Run run);

}  // namespace kalverin::fuzz
