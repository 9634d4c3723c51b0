/*
 * Holds a command's answer as a JSON tree, a serialized string or a memory file, with optional raw
 * bytes beside it. Turning it into its written form serializes the tree, repairs invalid UTF-8 and
 * moves long text into a memory file. Large answers can instead be streamed through an AnswerFile,
 * which seals its file and wraps it as an already written answer.
 */
#include "commands/command.h"

#include "commands/utf8.h"

namespace kalverin {
namespace {

Json numberList(std::string_view bytes) {
  Json list = Json::array();
  // Without the cast, byte 0xFF would be listed as -1 where char is signed, not as 255.
  for (const char byte : bytes) list.push_back(static_cast<unsigned char>(byte));
  return list;
}

// Puts `value` where the answer's bytes go: the member `key`, or the whole answer.
Json placed(Json record, const std::string& key, Json value) {
  if (key.empty()) return value;
  record[key] = std::move(value);
  return record;
}

}  // namespace

// The replace handler substitutes invalid UTF-8, where the library's default would throw.
std::string jsonText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The JSON carries only a marker object where the bytes belong. `json()` later overwrites it with
// the real bytes as a list of numbers, finding the place by the same key.
Answer Answer::withBytes(Json record, std::string key, SealedBytes bytes) {
  Answer answer(placed(std::move(record), key, Json{{kBytesMarker, true}}), {}, {}, true);
  answer.bytes_ = std::move(bytes);
  answer.bytesKey_ = std::move(key);
  return answer;
}

Json Answer::json() const {
  Json tree = isSerialized() ? Json::parse(text()) : json_;
  if (!bytes_) return tree;
  return placed(std::move(tree), bytesKey_, numberList(bytes_->view()));
}

std::string Answer::text() const {
  if (textFile_) return std::string(textFile_->view());
  return isSerialized() ? serialized_ : jsonText(json_);
}

Answer Answer::serialized(SealedBytes jsonText) {
  Answer answer(nullptr, {}, {}, true);
  answer.written_ = true;
  // Exactly 65536 bytes still go inline; 65537 stay in the file.
  if (jsonText.size() > kInlineTextLimit) answer.textFile_ = std::move(jsonText);
  else answer.serialized_ = std::string(jsonText.view());
  return answer;
}

Json reportRecord(const Result<void>& outcome, Json members) {
  Json record = {{"success", outcome.ok()}};
  // Members overwrite what is already there, so a "success" among them would win, while "error" is
  // set afterwards and replaces theirs.
  record.update(members);
  if (!outcome) record["error"] = outcome.failure().detail;
  return record;
}

Result<AnswerFile> AnswerFile::open() {
  Result<SealedBytesWriter> out = SealedBytesWriter::open();
  if (!out) return out.failure();
  return AnswerFile(std::move(*out));
}

void AnswerFile::write(std::string_view piece) {
  // The first failure is kept and later pieces are dropped, so callers can write without checking;
  // `answer()` reports it.
  if (!written_) return;
  if (auto appended = out_.append(piece); !appended) written_ = Failure{"answer: " + appended.failure().detail};
}

Answer AnswerFile::answer() && {
  if (!written_) return Answer::error(written_.failure());
  Result<SealedBytes> sealed = std::move(out_).seal();
  if (!sealed) return Answer::error(sealed.failure());
  return Answer::serialized(std::move(*sealed));
}

Answer Answer::written() const& { return Answer(*this).written(); }

// A serialized text is moved, not copied, on its way into the memory file.
Answer Answer::written() && {
  // An answer already in written form passes through unchanged, so repeating the call costs no
  // second serialization.
  if (isWritten()) return std::move(*this);
  // Texts written elsewhere reach the page as UTF-8 whatever they hold.
  std::string written = !isSerialized()            ? jsonText(json_)
                        : isValidUtf8(serialized_) ? std::move(serialized_)
                                                   : replaceInvalidUtf8(serialized_);
  Answer answer(nullptr, {}, {}, true);
  answer.written_ = true;
  // Without a memory file the text still crosses, only inline.
  if (written.size() > kInlineTextLimit)
    if (Result<SealedBytes> file = SealedBytes::copyOf(written)) answer.textFile_ = std::move(*file);
  if (!answer.textFile_) answer.serialized_ = std::move(written);
  answer.bytes_ = bytes_;
  answer.bytesKey_ = bytesKey_;
  return answer;
}

}  // namespace kalverin
