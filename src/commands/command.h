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
#include "text/result.h"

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
  static Answer error(const Failure& failure) { return error(failure.detail); }
  // A rejecting command's answer: the value, or the rejection with the failure's detail.
  static Answer of(Result<Json> result) { return result ? value(std::move(*result)) : error(result.failure()); }
  // null when done, else the rejection.
  static Answer of(const Result<void>& done) { return done ? null() : error(done.failure()); }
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

// The record of a command that reports how it went inside its answer, for the records shaped
// {success, error}: "success", then `members` in their order, then the failure's "error".
Json reportRecord(const Result<void>& outcome, Json members = Json::object());

// A large answer's JSON text written straight into its memory file a piece at a time, so it
// is never held whole: the text must be valid UTF-8, as the JSON text writer makes it.
class AnswerFile {
 public:
  // Fails with the system call's text when no memory file can be made.
  static Result<AnswerFile> open();
  // A piece the file does not take fails the answer, and nothing more is written.
  void write(std::string_view piece);
  // The answer, or the rejection with the first failure to write or seal the file.
  Answer answer() &&;

 private:
  explicit AnswerFile(SealedBytesWriter out) : out_(std::move(out)) {}
  SealedBytesWriter out_;
  Result<void> written_;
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
  // nullopt when cancelled; the failure when the dialog could not be awaited.
  virtual Result<std::optional<std::string>> pickFolder() = 0;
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
  Record,        // any JSON value, read into the command's own type by its field
  Channel,       // a per-call progress channel
  App,           // filled by the shell: the application handle
  GdtfSession,   // filled by the shell: the online library session
};

// One argument as the dispatcher decodes it: its key in the call's object and its kind.
struct ArgSpec {
  std::string key;
  ArgKind kind;
  // For ArgKind::Record: fails with the reason the value is unfit, if it is (without a check,
  // any JSON value is taken).
  std::function<Result<void>(const Json&)> check = {};
};

class GdtfSession;

// The type each kind decodes to.
template <ArgKind K>
struct ArgType;
template <> struct ArgType<ArgKind::Text> { using type = std::string; };
template <> struct ArgType<ArgKind::OptionalText> { using type = std::optional<std::string>; };
template <> struct ArgType<ArgKind::TextList> { using type = std::vector<std::string>; };
template <> struct ArgType<ArgKind::Path> { using type = std::string; };
template <> struct ArgType<ArgKind::OptionalPath> { using type = std::optional<std::string>; };
// Set whenever the command runs; optional only so that an argument struct starts empty.
template <> struct ArgType<ArgKind::Bytes> { using type = std::optional<SealedBytes>; };
template <> struct ArgType<ArgKind::U32> { using type = std::uint32_t; };
template <> struct ArgType<ArgKind::Record> { using type = Json; };
template <> struct ArgType<ArgKind::Channel> { using type = std::shared_ptr<ProgressChannel>; };
template <> struct ArgType<ArgKind::App> { using type = AppHandle*; };
template <> struct ArgType<ArgKind::GdtfSession> { using type = std::shared_ptr<GdtfSession>; };

// A decoded argument on its way into its command's struct: always the ArgType of its kind.
using ArgValue = std::variant<std::string, std::optional<std::string>, std::vector<std::string>,
                              std::optional<SealedBytes>, std::uint32_t, Json, std::shared_ptr<ProgressChannel>,
                              AppHandle*, std::shared_ptr<GdtfSession>>;
// One value per argument of the command, in the order of its table.
using ArgValues = std::vector<ArgValue>;

// One member of a command's argument struct `A`: the argument it is decoded from and how
// the decoded value is put there.
template <class A>
struct ArgField {
  ArgSpec spec;
  std::function<void(A&, ArgValue&&)> put;
};

// The argument `key` of kind K into `member`, whose type must be ArgType<K>: a key written
// once, beside the member the command reads.
template <ArgKind K, class A>
ArgField<A> arg(std::string key, typename ArgType<K>::type A::*member) {
  static_assert(K != ArgKind::Record, "a record argument is read with recordArg");
  return {{std::move(key), K}, [member](A& args, ArgValue&& value) {
            args.*member = std::get<typename ArgType<K>::type>(std::move(value));
          }};
}

// An argument the shell fills, which the call does not carry.
template <ArgKind K, class A>
ArgField<A> arg(typename ArgType<K>::type A::*member) {
  static_assert(K == ArgKind::App || K == ArgKind::GdtfSession, "only the shell's arguments have no key");
  return arg<K>(std::string(), member);
}

// A JSON value read into `member` by `read`; the decoder rejects the call with the failure's
// detail, in the argument's turn, when it does not read.
template <class A, class T>
ArgField<A> recordArg(std::string key, T A::*member, Result<T> (*read)(const Json&)) {
  const auto check = [read](const Json& value) -> Result<void> {
    if (const Result<T> result = read(value); !result) return result.failure();
    return {};
  };
  return {{std::move(key), ArgKind::Record, check}, [member, read](A& args, ArgValue&& value) {
            if (Result<T> result = read(std::get<Json>(value))) args.*member = std::move(*result);
          }};
}

// Where a command runs: inside the call on the GUI thread (quick ones that move no file
// contents); one after another on the file worker (what reads or writes files); one after
// another on the archive worker, beside the file worker, so that a long import, export or
// fixture-type read never holds up a save; on a thread of its own (what may wait on the
// network or the user).
enum class Runs { Gui, Worker, Archive, Task };

struct CommandSpec {
  std::string name;
  Runs runs;
  std::vector<ArgSpec> args;
  // Runs the command on one decoded value per entry of `args`, in their order.
  std::function<Answer(ArgValues&&)> run;
};

// The command `name` taking the struct `A`, filled field by field from its table.
template <class A>
CommandSpec command(std::string name, Runs runs, std::vector<ArgField<A>> fields,
                    std::function<Answer(const A&)> body) {
  std::vector<ArgSpec> specs;
  for (const auto& field : fields) specs.push_back(field.spec);
  return {std::move(name), runs, std::move(specs), [fields = std::move(fields), body = std::move(body)](ArgValues&& values) {
            A args{};
            for (std::size_t i = 0; i < fields.size(); ++i) fields[i].put(args, std::move(values[i]));
            return body(args);
          }};
}

using CommandFamily = std::vector<CommandSpec>;

}  // namespace kalverin
