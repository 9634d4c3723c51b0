// The native half of how bytes cross to the page: a 20 MB model member read for the
// page (into the memory file that crosses by descriptor), 50 MB from the page written
// to a file, the 40 MB zero member of a 41 KB archive, and the GUI thread's share of
// each answer; beside `unzip -p` and `cp` of the same bytes, in one run.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "commands/gdtf.h"
#include "lib/dispatcher.h"
#include "shell/fs_plugin.h"
#include "zipped.h"

namespace {

namespace fs = std::filesystem;
using kalverin::Answer;
using kalverin::CallArgs;
using kalverin::Json;

constexpr std::size_t kMiB = 1 << 20;
constexpr int kRuns = 3;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Wall time of a shell command, as a user would run it.
double commandSeconds(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return secondsSince(start);
}

// Peak resident memory of this process since the last reset, in bytes.
std::size_t peakResident() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Model-like data: floats that compress about as well as a mesh's.
std::string meshBytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 7;
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const float value = static_cast<float>(state % 1000) / 100.0f;
    std::memcpy(&bytes[i], &value, 4);
  }
  return bytes;
}

std::string writeArchive(const fs::path& path, const std::string& member, const std::string& bytes) {
  const std::string archive = kalverin::bench::zipped({{member, bytes}});
  std::ofstream(path, std::ios::binary).write(archive.data(), static_cast<std::streamsize>(archive.size()));
  return path.string();
}

// Answers arrive on this thread as they would on the GUI thread; each handing-on is timed.
class GuiQueue {
 public:
  void post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    wake_.notify_one();
  }
  void runOne() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !tasks_.empty(); });
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    const auto start = std::chrono::steady_clock::now();
    task();
    longest = std::max(longest, secondsSince(start));
  }
  double longest = 0;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
};

// Keeps the answer, as the page's reply would until the GUI thread hands it on.
struct KeptReply : kalverin::Reply {
  void complete(const Answer& given) override {
    std::lock_guard lock(mutex);
    answer = given;
    done.notify_one();
  }
  void resolve(const Json& value) override { complete(Answer::value(value)); }
  void reject(const std::string& text) override { complete(Answer::error(text)); }
  Answer wait() {
    std::unique_lock lock(mutex);
    done.wait(lock, [this] { return answer.has_value(); });
    return *answer;
  }
  std::mutex mutex;
  std::condition_variable done;
  std::optional<Answer> answer;
};

struct Read {
  double seconds;
  std::size_t peakBytes;  // this process's growth and the memory file that holds the member
  std::size_t size;
  std::string refusal;    // the command's error text when it answered none
};

Read readMember(kalverin::Dispatcher& dispatcher, GuiQueue& gui, const std::string& archive, const std::string& member) {
  resetPeak();
  const std::size_t before = peakResident();
  const auto start = std::chrono::steady_clock::now();
  auto reply = std::make_shared<KeptReply>();
  dispatcher.dispatch("read_gdtf_file", CallArgs(Json{{"gdtfPath", archive}, {"filePath", member}}), reply);
  gui.runOne();
  const Answer answer = reply->wait();
  const double seconds = secondsSince(start);
  if (!answer.ok() || !answer.bytes()) return {seconds, peakResident() - before, 0, answer.errorText()};
  const std::size_t size = answer.bytes()->size();
  return {seconds, peakResident() - before + size, size, {}};
}

// A member the benchmark must be able to read.
Read readWholeMember(kalverin::Dispatcher& dispatcher, GuiQueue& gui, const std::string& archive, const std::string& member) {
  Read read = readMember(dispatcher, gui, archive, member);
  if (!read.refusal.empty()) {
    std::fprintf(stderr, "read_gdtf_file failed: %s\n", read.refusal.c_str());
    std::exit(1);
  }
  return read;
}

void printRead(const char* what, const Read& read, double unzip) {
  std::printf("%s: unzip -p %.3f s | read_gdtf_file %.3f s (%.2fx, goal <= 2x) | peak memory %.1f MiB (%.2fx the member, goal <= 3x)\n",
              what, unzip, read.seconds, read.seconds / unzip, static_cast<double>(read.peakBytes) / kMiB,
              static_cast<double>(read.peakBytes) / static_cast<double>(read.size));
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("kalverin-transport-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  GuiQueue gui;
  kalverin::Dispatcher dispatcher(kalverin::gdtfCommands(),
                                  {.postToGui = [&gui](std::function<void()> task) { gui.post(std::move(task)); }});

  // Goal 1: a 20 MB model member into the page.
  const std::string model = writeArchive(dir / "model.gdtf", "models/gltf/head.glb", meshBytes(20 * kMiB));
  std::vector<double> unzip, reads;
  Read read{};
  for (int i = 0; i < kRuns; ++i) {
    unzip.push_back(commandSeconds("unzip -p '" + model + "' models/gltf/head.glb > /dev/null"));
    read = readWholeMember(dispatcher, gui, model, "models/gltf/head.glb");
    reads.push_back(read.seconds);
  }
  read.seconds = median(reads);
  std::printf("20 MB member (a %.1f MiB archive)\n", static_cast<double>(fs::file_size(model)) / kMiB);
  printRead("  read", read, median(unzip));

  // Goal 3: 40 MB of zeros in a 41 KB archive, refused before it is decoded.
  const std::string zeros = writeArchive(dir / "zeros.gdtf", "models/zeros.glb", std::string(40 * kMiB, '\0'));
  std::printf("40 MB zero member (a %.0f KB archive)\n", static_cast<double>(fs::file_size(zeros)) / 1000);
  const Read zero = readMember(dispatcher, gui, zeros, "models/zeros.glb");
  std::printf("  read: %s in %.3f s | peak memory %.1f MiB\n",
              zero.refusal.empty() ? "read whole" : ("refused (" + zero.refusal + ")").c_str(), zero.seconds,
              static_cast<double>(zero.peakBytes) / kMiB);

  // Goal 2: 50 MB from the page into a file; the bytes arrive as a sealed memory file.
  kalverin::ScopeSet scope({"$HOME/**"}, dir.string());
  kalverin::PluginRouter router(kalverin::GrantChecker({{"main", {{"fs", {"write_file"}}}}}));
  kalverin::ExportsFolder exports;
  kalverin::addFsOperations(router, scope, exports);
  const std::string pdf = (dir / "plot.pdf").string();
  const std::string copySource = (dir / "copy-source.pdf").string();
  std::ofstream(copySource, std::ios::binary) << meshBytes(50 * kMiB);
  const auto payload = kalverin::SealedBytes::copyOf(meshBytes(50 * kMiB));
  if (!payload) {
    std::fprintf(stderr, "no memory file for the payload: %s\n", payload.failure().detail.c_str());
    return 1;
  }
  const std::string argsText = Json{{"path", pdf}, {"data", {{kalverin::kBytesMarker, true}}}}.dump();
  std::vector<double> copies, writes;
  for (int i = 0; i < kRuns; ++i) {
    fs::remove(dir / "copy.pdf");
    copies.push_back(commandSeconds("cp '" + copySource + "' '" + (dir / "copy.pdf").string() + "'"));
    fs::remove(pdf);
    const auto start = std::chrono::steady_clock::now();
    auto reply = std::make_shared<KeptReply>();
    router.call("main", "fs.write_file", CallArgs::text(argsText, *payload), reply);
    const Answer answer = reply->wait();
    writes.push_back(secondsSince(start));
    if (!answer.ok()) std::fprintf(stderr, "fs.write_file failed: %s\n", answer.errorText().c_str());
  }
  const double cp = median(copies), write = median(writes);
  std::printf("50 MB from the page to a file\n  write: cp %.3f s | fs.write_file %.3f s (%.2fx, goal <= 2x) | JSON text of the call %zu bytes\n",
              cp, write, write / cp, argsText.size());

  // Goal 4: the GUI thread only hands answers on.
  std::printf("GUI thread: longest handing-on of an answer %.3f ms (goal: never blocked on a payload)\n",
              gui.longest * 1000);
  fs::remove_all(dir);
  return 0;
}
