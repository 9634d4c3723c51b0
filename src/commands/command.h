// The contract between command families and the dispatcher: a command maps
// decoded arguments to a JSON answer or a text rejection. No GTK here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/protocol.h"
#include "bridge/sealed_bytes.h"

namespace kalverin {

// Insertion-ordered, so every record writes its keys in the order it builds them.
using Json = nlohmann::ordered_json;

// Where an answer's bytes stand in its JSON text until the page puts them there.
inline constexpr const char* kBytesMarker = "$bytes";

inline bool isBytesMarker(const Json& value) {
  return value.is_object() && value.size() == 1 && value.contains(kBytesMarker) && value[kBytesMarker] == true;
}

// The JSON text of a value; text that is not UTF-8 (a file's bytes, a path) becomes U+FFFD.
std::string jsonText(const Json& value);

class Answer {
 public:
  static Answer value(Json json) { return Answer(std::move(json), {}, {}, true); }
  static Answer null() { return value(nullptr); }
  static Answer error(std::string text) { return Answer(nullptr, {}, std::move(text), false); }
  // A large answer already written as JSON text, so no tree of it is ever built.
  static Answer serialized(std::string jsonText) { return Answer(nullptr, std::move(jsonText), {}, true); }
  // The same, written straight into a memory file as valid UTF-8: it crosses as it is.
  static Answer serialized(SealedBytes jsonText);
  // A record whose member `key` holds `bytes`; with an empty key the answer is the bytes themselves.
  static Answer withBytes(Json record, std::string key, SealedBytes bytes);

  // Texts longer than this cross to the page in a sealed memory file.
  static constexpr std::size_t kInlineTextLimit = bridge::kInlineTextLimit;

  bool ok() const { return ok_; }
  bool isSerialized() const { return ok_ && (!serialized_.empty() || textFile_); }
  // The answer as a tree, bytes as a list of numbers; a serialized answer is parsed
  // (tests and the command-line driver).
  Json json() const;
  // The JSON text that crosses to the page, the bytes' place marked with {"$bytes": true}.
  std::string text() const;
  // The same answer with its text written now (a long one into a sealed memory file when
  // one can be made), so the thread that replies has nothing left to do.
  Answer written() const&;
  Answer written() &&;
  // Whether the text is written already: errors, and answers that `written` made.
  bool isWritten() const { return !ok_ || written_; }
  // The written text when it is long, else nullopt.
  const std::optional<SealedBytes>& textFile() const { return textFile_; }
  const std::optional<SealedBytes>& bytes() const { return bytes_; }
  const std::string& errorText() const { return error_; }

 private:
  Answer(Json json, std::string serialized, std::string error, bool ok)
      : json_(std::move(json)), serialized_(std::move(serialized)), error_(std::move(error)), ok_(ok) {}
  Json json_;
  std::string serialized_;
  std::optional<SealedBytes> textFile_;
  std::string error_;
  bool ok_;
  bool written_ = false;
  std::optional<SealedBytes> bytes_;
  std::string bytesKey_;
};

// A large answer's JSON text written straight into its memory file a piece at a time, so it
// is never held whole: the text must be valid UTF-8, as the JSON text writer makes it.
class AnswerFile {
 public:
  // Throws std::system_error when no memory file can be made.
  AnswerFile() = default;
  // Throws std::system_error when the file takes no more.
  void write(std::string_view piece);
  Answer answer() &&;

 private:
  SealedBytesWriter out_;
};

// Ordered messages from a running command to its caller (the `onProgress` channel).
class ProgressChannel {
 public:
  virtual ~ProgressChannel() = default;
  virtual void send(const Json& message) = 0;
};

// What the shell offers to commands that take the application handle.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // The folder holding the program's resource files (gdtf-primitives, ...).
  virtual std::filesystem::path resourceDir() const = 0;
  // Shows the native folder chooser and waits for it; may be called from a worker thread.
  // nullopt when cancelled; throws std::runtime_error when the dialog could not be awaited.
  virtual std::optional<std::string> pickFolder() = 0;
  // The page works in the data folder under `root` (the folder holding KALVERIN_data), so the
  // shell's opener may open its exports. Ignored where nothing is opened.
  virtual void useDataFolder(const std::filesystem::path& root) { (void)root; }
};

enum class ArgKind {
  Text,          // a JSON string
  OptionalText,  // a JSON string, null or absent
  TextList,      // a JSON array of strings
  Path,          // a JSON string naming a file or folder, without NUL characters
  OptionalPath,  // such a path, null or absent
  Bytes,         // a JSON array of integers 0..255, or {"$bytes": true} for the call's byte payload
  U32,           // a whole JSON number 0..4294967295
  Record,        // any JSON value, checked by the argument's own `check`
  Channel,       // a per-call progress channel
  App,           // filled by the shell: the application handle
  GdtfSession,   // filled by the shell: the online library session
};

struct ArgSpec {
  std::string key;
  ArgKind kind;
  // For ArgKind::Record: throws std::invalid_argument with the reason when the value is unfit
  // (without a check, any JSON value is taken).
  std::function<void(const Json&)> check = {};
};

class GdtfSession;

using ArgValue = std::variant<std::monostate, std::string, std::vector<std::string>, SealedBytes,
                              std::uint32_t, Json, std::shared_ptr<ProgressChannel>, AppHandle*,
                              std::shared_ptr<GdtfSession>>;

// Decoded arguments, by key.
class Args {
 public:
  void set(const std::string& key, ArgValue value) { values_[key] = std::move(value); }

  const std::string& text(const std::string& key) const { return std::get<std::string>(at(key)); }
  std::optional<std::string> optionalText(const std::string& key) const {
    const auto& v = at(key);
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return std::nullopt;
  }
  const std::vector<std::string>& textList(const std::string& key) const {
    return std::get<std::vector<std::string>>(at(key));
  }
  const SealedBytes& bytes(const std::string& key) const { return std::get<SealedBytes>(at(key)); }
  std::uint32_t u32(const std::string& key) const { return std::get<std::uint32_t>(at(key)); }
  const Json& record(const std::string& key) const { return std::get<Json>(at(key)); }
  ProgressChannel& channel(const std::string& key) const {
    return *std::get<std::shared_ptr<ProgressChannel>>(at(key));
  }
  AppHandle& app() const { return *std::get<AppHandle*>(at(kAppKey)); }
  const std::shared_ptr<GdtfSession>& session() const {
    return std::get<std::shared_ptr<GdtfSession>>(at(kSessionKey));
  }

  static constexpr const char* kAppKey = "";
  static constexpr const char* kSessionKey = "#session";

 private:
  const ArgValue& at(const std::string& key) const {
    static const ArgValue none;
    auto it = values_.find(key);
    return it == values_.end() ? none : it->second;
  }
  std::map<std::string, ArgValue> values_;
};

// Where a command runs: inside the call on the GUI thread (quick ones that move no file
// contents), on the command thread one after another while the window keeps painting
// (everything that reads or writes files or archives), or as a task that may wait on
// the network or the user.
// Where a command runs: inside the call on the GUI thread; one after another on the file
// worker; one after another on the archive worker, beside the file worker, so that a long
// import, export or fixture-type read never holds up a save; on a thread of its own.
enum class Runs { Gui, Worker, Archive, Task };

struct CommandSpec {
  std::string name;
  Runs runs;
  std::vector<ArgSpec> args;
  std::function<Answer(const Args&)> run;
};

using CommandFamily = std::vector<CommandSpec>;

}  // namespace kalverin
