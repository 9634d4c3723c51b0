// Time and peak memory of import_mvr on a large show, end to end as a caller sees it
// (progress sent, answer text made, and through the command-line driver the answer's text
// read as the page receives it), next to the time of only unzipping the archive and reading
// its XML; and of refusing a small archive whose symbols multiply out. Every timed import
// goes into folders of its own, so each writes and flushes all its files as a show's first
// import does.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "commands/mvr_import.h"
#include "lib/arg_decoding.h"
#include "mvr/mvr_import.h"
#include "xml/xml_reader.h"
#include "zip/zip_reader.h"
#include "zipped.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFixtures = 5000;
constexpr int kTrusses = 500;
constexpr int kSymbolParts = 50;
constexpr int kGdtfFiles = 20;

// The kind keeps ids of different things apart while n counts within it: uuid(2, 7) is
// 00000002-0000-4000-8000-000000000007. The text is 36 characters plus the terminator, which fits
// the buffer as long as neither number outgrows its padding.
std::string uuid(int kind, int n) {
  char text[40];
  std::snprintf(text, sizeof text, "%08d-0000-4000-8000-%012d", kind, n);
  return text;
}

// One symbol of 50 parts is defined once and used by each of 500 trusses, so a small text asks for
// 25,000 placed parts. The fixtures follow in the same layer.
std::string sceneDescription() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GeneralSceneDescription verMajor=\"1\" verMinor=\"6\">"
                    "<Scene><AUXData><Symdefs><Symdef uuid=\"" + uuid(9, 0) + "\" name=\"Truss section\"><ChildList>";
  // The file names must match the truss part members that buildArchive adds. The parts stand 100
  // apart along x.
  for (int p = 0; p < kSymbolParts; ++p)
    xml += "<Geometry3D fileName=\"truss part " + std::to_string(p) + ".3ds\"><Matrix>{1,0,0}{0,1,0}{0,0,1}{" +
           std::to_string(p * 100) + ",0,0}</Matrix></Geometry3D>";
  xml += "</ChildList></Symdef></Symdefs></AUXData><Layers><Layer uuid=\"" + uuid(1, 0) + "\" name=\"Rig\"><ChildList>";
  // Each truss has its own offset along y, and the symbol inside it is turned by a quarter, so
  // placing a part takes a product of matrices that are not all identity.
  for (int t = 0; t < kTrusses; ++t)
    xml += "<Truss uuid=\"" + uuid(2, t) + "\" name=\"Truss " + std::to_string(t) +
           "\"><Matrix>{1,0,0}{0,1,0}{0,0,1}{0," + std::to_string(t * 500) + ",6000}</Matrix><Geometries><Symbol uuid=\"" +
           uuid(3, t) + "\" symdef=\"" + uuid(9, 0) + "\"><Matrix>{0,1,0}{-1,0,0}{0,0,1}{0,0,0}</Matrix></Symbol>"
           "</Geometries></Truss>";
  // The address runs on through universes as one number: fixture 0 has 1, fixture 31 has 497 and
  // fixture 32 has 513, the first past a universe of 512.
  for (int f = 0; f < kFixtures; ++f)
    xml += "<Fixture uuid=\"" + uuid(4, f) + "\" name=\"Spot " + std::to_string(f) +
           "\"><Matrix>{1,0,0}{0,1,0}{0,0,1}{" + std::to_string(f) + ",2000.5,6000}</Matrix><GDTFSpec>Maker@Type" +
           std::to_string(f % kGdtfFiles) + ".gdtf</GDTFSpec><GDTFMode>Standard</GDTFMode><FixtureID>" +
           std::to_string(f) + "</FixtureID><FixtureIDNumeric>" + std::to_string(f) +
           "</FixtureIDNumeric><Addresses><Address break=\"0\">" + std::to_string(f * 16 + 1) +
           "</Address></Addresses><Color>0.3127,0.329,100</Color></Fixture>";
  return xml + "</ChildList></Layer></Layers></Scene></GeneralSceneDescription>\n";
}

std::string buildArchive(const fs::path& dir) {
  std::mt19937 random(7);
  // Bytes from 0 to 63 use six of their eight bits, so they compress somewhat but not to nothing.
  // All calls draw from one generator, so each block differs, while the fixed seed repeats the
  // same archive in every run.
  auto noise = [&](std::size_t size) {
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(random() % 64);
    return bytes;
  };
  kalverin::bench::Members members{{"GeneralSceneDescription.xml", sceneDescription()}};
  // Each fixture type is a ZIP archive inside the ZIP archive, with a 1 MiB model in it. The names
  // are those the fixtures' GDTFSpec elements refer to.
  for (int i = 0; i < kGdtfFiles; ++i)
    members.emplace_back("Maker@Type" + std::to_string(i) + ".gdtf",
                         kalverin::bench::zipped({{"description.xml", "<GDTF DataVersion=\"1.2\"/>"},
                                                  {"models/3ds/body.3ds", noise(1 << 20)}}));
  for (int p = 0; p < kSymbolParts; ++p) members.emplace_back("truss part " + std::to_string(p) + ".3ds", noise(20000));
  const std::string bytes = kalverin::bench::zipped(members);
  const fs::path path = dir / "bench.mvr";
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

// Unzips every member and reads the scene description's events: the floor of any import.
std::size_t unzipAndReadXml(const std::string& path) {
  // std::get throws if the archive did not open, and likewise for the members below, so a failure
  // ends the benchmark instead of giving a floor that is too low.
  auto opened = kalverin::zip::ZipReader::open(path);
  auto& archive = std::get<kalverin::zip::ZipReader>(opened);
  std::size_t events = 0;
  for (std::uint64_t i = 0; i < archive.memberCount(); ++i) {
    auto member = std::get<kalverin::zip::ZipMember>(archive.openMember(i));
    auto bytes = std::get<kalverin::zip::Bytes>(member.readAll());
    // The test comes after readAll, so every member is unzipped and counts towards the floor,
    // while the scene description alone is also parsed.
    if (archive.memberName(i) != "GeneralSceneDescription.xml") continue;
    // The reader is given a view into bytes, which therefore has to outlive the loop.
    kalverin::xml::PullReader reader(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    while (reader.next().kind != kalverin::xml::EventKind::Eof) ++events;
  }
  return events;
}

// Each definition holds the next one twice, and 200 trusses use the first.
std::string chainedSymbols(const fs::path& dir) {
  // With 3 links the first definition would stand for 2 * 2 * 2 = 8 leaves. With 300 it stands for
  // 2 to the power of 300, far more than could ever be expanded, though the text grows by just one
  // short definition per link.
  std::string xml = "<GeneralSceneDescription verMajor=\"1\" verMinor=\"6\"><Scene><AUXData>";
  for (int i = 0; i < 300; ++i)
    xml += "<Symdef uuid=\"" + uuid(5, i) + "\"><ChildList><Symbol symdef=\"" + uuid(5, i + 1) + "\"/><Symbol symdef=\"" +
           uuid(5, i + 1) + "\"/></ChildList></Symdef>";
  // Definition 299 points to this one, which ends the chain with a single model, so the chain has
  // no cycle and no dangling reference.
  xml += "<Symdef uuid=\"" + uuid(5, 300) + "\"><ChildList><Geometry3D fileName=\"leaf.3ds\"/></ChildList></Symdef>";
  xml += "</AUXData><Layers><Layer uuid=\"" + uuid(1, 0) + "\"><ChildList>";
  for (int t = 0; t < 200; ++t)
    xml += "<Truss uuid=\"" + uuid(2, t) + "\"><Geometries><Symbol uuid=\"" + uuid(3, t) + "\" symdef=\"" + uuid(5, 0) +
           "\"/></Geometries></Truss>";
  xml += "</ChildList></Layer></Layers></Scene></GeneralSceneDescription>";
  const std::string bytes = kalverin::bench::zipped({{"GeneralSceneDescription.xml", xml}});
  const fs::path path = dir / "chained.mvr";
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

// Messages written as the page channel writes them.
class TextChannel : public kalverin::ProgressChannel {
 public:
  // The message is really turned into text, so the cost of writing progress is part of the
  // measured time.
  void send(const kalverin::Json& message) override { bytes += message.dump().size(); }
  std::size_t bytes = 0;
};

// import_mvr through its command, as the dispatcher runs it: the answer's text and its length.
std::size_t runCommand(const std::string& path, const fs::path& into) {
  // Being static, the command table is built in the first call alone, and since the best of five
  // runs is kept, that cost drops out of the figure.
  static const kalverin::CommandFamily family = kalverin::mvrImportCommands();
  const kalverin::Json args{{"filePath", path},
                            {"gdtfOutputDir", (into / "gdtf").string()},
                            {"mvrOutputDir", (into / "shows").string()},
                            {"modelsOutputDir", (into / "3d").string()},
                            {"onProgress", {{"__channel", 1}}}};
  kalverin::DispatcherServices services;
  // Whatever channel number the arguments give, the command gets a fresh TextChannel; the 1 in
  // onProgress has no further meaning here.
  services.openChannel = [](std::uint64_t) { return std::make_shared<TextChannel>(); };
  auto values = kalverin::decodeArgs(family.at(0), args, std::nullopt, services);
  const kalverin::Answer answer = family.at(0).run(std::move(*values));
  return answer.text().size();
}

// The command-line driver of the same build (build/tests beside build/bench).
std::string driverPath() {
  // The path starts from this executable's real place, not the working directory: the first
  // parent_path gives its folder, the second the build folder above it.
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tests" / "kalverin-invoke").string();
}

// The command-line driver in session mode: one request line in, one answer line out; its
// progress messages (standard error) are dropped.
class DriverSession {
 public:
  explicit DriverSession(std::string program) : program_(std::move(program)) {
    int requests[2];
    int answers[2];
    if (::pipe(requests) != 0 || ::pipe(answers) != 0) throw std::runtime_error("no pipe for the driver");
    // A long answer crosses in fewer turns of the two processes; the page takes it from a memory file.
    ::fcntl(answers[0], F_SETPIPE_SZ, 1 << 20);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order they were added: its standard streams are
    // first tied to the pipes, and then the parent's ends are closed.
    posix_spawn_file_actions_adddup2(&actions, requests[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, answers[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // If the child kept a write end of its own request pipe, it would never see end of input when
    // the parent closes its end, and the wait in the destructor would not return.
    posix_spawn_file_actions_addclose(&actions, requests[1]);
    posix_spawn_file_actions_addclose(&actions, answers[0]);
    // posix_spawn takes its arguments as pointers to mutable characters, so the flag is an array
    // and not a string literal.
    char flag[] = "--session";
    char* argv[] = {program_.data(), flag, nullptr};
    // The program is given as a path and is not looked up in PATH. Errors come back as the return
    // value, not through errno.
    const int spawned = posix_spawn(&pid_, program_.c_str(), &actions, nullptr, argv, environ);
    // The parent then closes the child's ends. While it held a write end of the answer pipe
    // itself, a driver that died would leave read waiting forever instead of returning 0.
    posix_spawn_file_actions_destroy(&actions);
    ::close(requests[0]);
    ::close(answers[1]);
    requests_ = requests[1];
    answers_ = answers[0];
    if (spawned != 0) throw std::runtime_error("cannot start " + program_ + ": build the tests' driver first");
  }
  // Closing the request pipe comes first because it gives the driver end of input; waiting before
  // that would block both processes. waitpid then collects the child so that no zombie remains.
  ~DriverSession() {
    ::close(requests_);
    ::close(answers_);
    ::waitpid(pid_, nullptr, 0);
  }

  // The answer line, whole.
  const std::string& call(const std::string& request) {
    // The newline marks the end of the request, so the request itself must hold none. Json's dump
    // without indentation keeps to one line and escapes newlines within strings.
    const std::string line = request + "\n";
    // A pipe may take fewer bytes than offered, so writing goes on from where the last write
    // stopped.
    for (std::size_t at = 0; at < line.size();) {
      const ssize_t wrote = ::write(requests_, line.data() + at, line.size() - at);
      if (wrote <= 0) throw std::runtime_error("the driver took no request");
      at += static_cast<std::size_t>(wrote);
    }
    // The caller gets a reference to this buffer, so an answer is valid until the next call.
    // Clearing it usually keeps its memory for the next answer.
    answer_.clear();
    char chunk[1 << 16];
    // One request brings one answer line, so a newline as the last byte received means the answer
    // is whole. A long answer arrives over many reads.
    while (answer_.empty() || answer_.back() != '\n') {
      const ssize_t got = ::read(answers_, chunk, sizeof chunk);
      // 0 means the driver closed its output before finishing the line, and a negative value means
      // the read failed.
      if (got <= 0) throw std::runtime_error("the driver ended");
      answer_.append(chunk, static_cast<std::size_t>(got));
    }
    return answer_;
  }

 private:
  std::string program_;
  pid_t pid_ = -1;
  int requests_ = -1;
  int answers_ = -1;
  std::string answer_;
};

// This is the highest value since the process started and never falls, so a figure printed later
// includes all earlier work. It covers this process and not the driver.
long peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// The best of five runs: the machine's other work, and the first touch of fresh memory, only add time.
template <class F>
double seconds(F&& work) {
  // Starts above any real time, so the first run always replaces it.
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("kalverin-import-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);

  // This comes before buildArchive so that the peak memory printed for the refusal does not
  // include the large archive.
  const std::string chained = chainedSymbols(dir);
  kalverin::mvr::ImportMvrResult refused;
  // No folder is named for this import, so the time is that of reading and judging the scene.
  const double refusing = seconds([&] { refused = kalverin::mvr::importMvr(chained, {}, [](const char*, auto, auto) {}); });
  std::printf("import_mvr of a %ju-byte archive of 300 chained symbol definitions used by 200 trusses\n",
              static_cast<std::uintmax_t>(fs::file_size(chained)));
  std::printf("  %s in %.3f s, peak memory %ld MiB\n", refused.error.value_or("imported").c_str(), refusing, peakMiB());

  const std::string path = buildArchive(dir);
  std::size_t events = 0;
  const double floor = seconds([&] { events = unzipAndReadXml(path); });
  int runs = 0;
  // Each call counts up, so the five runs of each of the three timed imports get folders from run
  // 1 to run 15.
  const auto freshFolder = [&] { return dir / ("run " + std::to_string(++runs)); };
  kalverin::mvr::ImportMvrResult result;
  const double import = seconds([&] {
    // Taken once per run, because each further call would name another folder and scatter one
    // import over several.
    const fs::path into = freshFolder();
    result = kalverin::mvr::importMvr(path, {(into / "gdtf").string(), (into / "shows").string(), (into / "3d").string()},
                                      [](const char*, auto, auto) {});
  });
  std::size_t answerBytes = 0;
  const double command = seconds([&] { answerBytes = runCommand(path, freshFolder()); });
  // The driver starts before the clock, and one session serves all five runs, so starting the
  // process is not part of the time.
  DriverSession driver(driverPath());
  // Gives the same arguments as runCommand, wrapped with the command's name, so the two times
  // differ by the driver and the pipes.
  const auto request = [&](const fs::path& into) {
    return kalverin::Json{{"cmd", "import_mvr"},
                          {"args",
                           {{"filePath", path},
                            {"gdtfOutputDir", (into / "gdtf").string()},
                            {"mvrOutputDir", (into / "shows").string()},
                            {"modelsOutputDir", (into / "3d").string()},
                            {"onProgress", {{"__channel", 1}}}}}}
        .dump();
  };
  std::size_t driverBytes = 0;
  const double throughDriver = seconds([&] { driverBytes = driver.call(request(freshFolder())).size(); });
  std::size_t instances = 0;
  for (const auto& object : result.objects) instances += object.geometries.size();

  std::printf("import_mvr: %d fixtures, %d trusses of a %d-part symbol, %d GDTF files; archive %ju KiB\n", kFixtures,
              kTrusses, kSymbolParts, kGdtfFiles, static_cast<std::uintmax_t>(fs::file_size(path) / 1024));
  std::printf("  success %s, %zu objects, %zu model instances, answer %zu KiB\n", result.success ? "yes" : "no",
              result.objects.size(), instances, answerBytes / 1024);
  std::printf("  unzip and read XML only %.3f s (%zu events)\n", floor, events);
  std::printf("  import alone %.3f s, ratio %.2f\n", import, import / floor);
  std::printf("  import_mvr end to end (progress sent, answer text made) %.3f s, ratio %.2f\n", command,
              command / floor);
  std::printf("  import_mvr through the command-line driver, its answer read as the page gets it (%zu KiB) %.3f s, "
              "ratio %.2f (goal: at most 2)\n",
              driverBytes / 1024, throughDriver, throughDriver / floor);
  std::printf("  peak memory %ld MiB\n", peakMiB());
  fs::remove_all(dir);
  // The driver's line should be longer than the answer text made in this process, since it carries
  // that answer and its newline. A short error line fails this test.
  const bool answered = driverBytes > answerBytes;
  // The exit code is 0 when the large show was imported, the chained archive was refused and the
  // driver gave a full answer; the timing goals do not affect it.
  return result.success && !refused.success && answered ? 0 : 1;
}
