/*
 * Feeds reply bodies to the record readers and compares, as exact text, either the JSON written
 * back or the reader's refusal. A table row names a reader, a body and one expected string; readAs
 * picks the reader and writtenOr turns success and failure into the same kind of string, so a
 * single loop checks both. Because the text is compared whole, key order, explicit nulls and the
 * line and column of a refusal are all part of what is tested. List bodies that carry a revision
 * are made by editing one valid revision in a single place.
 */
#include "commands/gdtf_records.h"

#include <gtest/gtest.h>

namespace kalverin {
namespace {

// Selects the reader in readAs. The error reader needs only `error`: {"error":"Quota","code":3} is
// accepted although it has no `result`.
enum class Reply { Login, List, Error };

// The answer written for a reply body, or "refused: " and the reader's text.
template <class Record, class Written>
std::string writtenOr(const Result<Record>& read, Written written) {
  return read ? written(*read) : "refused: " + read.failure().detail;
}

// Login and list records are written back through toJson, so a row shows both what was read and
// how it is written. An error reply is reduced to "error: " and its text, which keeps it distinct
// from a refusal.
std::string readAs(Reply reply, const std::string& body) {
  const auto dumped = [](const auto& record) { return toJson(record).dump(); };
  switch (reply) {
    case Reply::Login: return writtenOr(readLoginResponse(body), dumped);
    case Reply::List: return writtenOr(readListResponse(body), dumped);
    case Reply::Error:
      return writtenOr(readErrorResponse(body), [](const ErrorResponse& r) { return "error: " + r.error; });
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return {};
}

const std::string kRevision =
    R"({"rid":7,"fixture":"Spot","manufacturer":"Acme","revision":"r1","uploader":"Manuf.","rating":"4.5","version":"1.1"})";

// Puts 23 characters in front of the revision, so a column in a refusal is 23 plus the position
// inside the revision. With "rid":"7" the text ends at character 10 of the revision, hence column
// 33.
std::string listOf(const std::string& revision) { return R"({"result":true,"list":[)" + revision + "]}"; }

// Replaces the first occurrence of `from`, which must be present: otherwise find gives npos and
// replace throws std::out_of_range, so a mistyped fragment cannot quietly test the unedited
// revision. An empty `to` removes the fragment, comma included if `from` has it.
std::string revisionWith(const std::string& from, const std::string& to) {
  std::string revision = kRevision;
  return revision.replace(revision.find(from), from.size(), to);
}

// `what` is printed only when a row fails. `expected` holds either the written answer or a text
// starting with "refused: ".
struct Case {
  const char* what;
  Reply reply;
  std::string body;
  std::string expected;
};

TEST(GdtfRecords, ReadsRepliesAndWritesAnswers) {
  // The written form of kRevision: a revision's optional keys come out as null when the body lacks
  // them, whereas the optional keys of the reply around it are left out. Rows below cut this text
  // by position, so its first 8 characters must stay {"rid":7 and its last 13 "modes":null}.
  const std::string required13 =
      R"({"rid":7,"fixture":"Spot","manufacturer":"Acme","revision":"r1","creationDate":null,"lastModified":null,)"
      R"("uploader":"Manuf.","rating":"4.5","version":"1.1","creator":null,"uuid":null,"filesize":null,"modes":null})";
  // Accepted bodies come first, refused ones after the blank line. The number rows sit on the
  // edges of the types: rid takes 4294967295 (2^32 - 1) and refuses 4294967296, while lastModified
  // takes 18446744073709551615 (2^64 - 1) without losing digits. In the nesting row 19 characters
  // precede the first bracket, so column 147 is the 128th bracket; skipping an unknown key
  // therefore still counts depth. An empty `modes` list must stay [] and not turn into null.
  const Case cases[] = {
      {"login with only result", Reply::Login, R"({"result":true})", R"({"result":true})"},
      {"login with error and null notice", Reply::Login, R"( {"result":false,"error":"Refusé","notice":null} )",
       R"({"result":false,"error":"Refusé"})"},
      {"login with notice and unknown keys", Reply::Login, R"({"x":[{"y":null}],"notice":"Hi","result":true})",
       R"({"result":true,"notice":"Hi"})"},
      {"list with null timestamp and empty list", Reply::List, R"({"result":true,"timestamp":null,"list":[]})",
       R"({"result":true,"list":[]})"},
      {"list with error only", Reply::List, R"({"error":"Down","result":false,"timestamp":17})",
       R"({"result":false,"timestamp":17,"error":"Down"})"},
      {"revision with required keys and an unlisted one", Reply::List,
       listOf(revisionWith(R"("rid":7)", R"("extra":{"a":[1,2.5e3,"\u00e9"]},"rid":7)")),
       R"({"result":true,"list":[)" + required13 + "]}"},
      {"revision with every key", Reply::List,
       listOf(revisionWith(R"("version":"1.1")",
                           R"("version":"1.1","creationDate":1700000000,"lastModified":18446744073709551615,)"
                           R"("creator":"Ann","uuid":"u-1","filesize":2048,)"
                           R"("modes":[{"name":"A","dmxfootprint":null},{"name":"B"},{"name":"C","dmxfootprint":12}])")),
       R"({"result":true,"list":[{"rid":7,"fixture":"Spot","manufacturer":"Acme","revision":"r1",)"
       R"("creationDate":1700000000,"lastModified":18446744073709551615,"uploader":"Manuf.","rating":"4.5",)"
       R"("version":"1.1","creator":"Ann","uuid":"u-1","filesize":2048,"modes":[{"name":"A","dmxfootprint":null},)"
       R"({"name":"B","dmxfootprint":null},{"name":"C","dmxfootprint":12}]}]})"},
      {"empty modes stay empty", Reply::List, listOf(revisionWith(R"("rid":7)", R"("modes":[],"rid":7)")),
       R"({"result":true,"list":[)" + required13.substr(0, required13.size() - 13) + R"("modes":[]}]})"},
      {"largest rid", Reply::List, listOf(revisionWith(R"("rid":7)", R"("rid":4294967295)")),
       R"({"result":true,"list":[{"rid":4294967295)" + required13.substr(8) + "]}"},
      {"error reply with other keys", Reply::Error, R"({"error":"Quota","code":3})", "error: Quota"},

      {"revision without uploader", Reply::List, listOf(revisionWith(R"("uploader":"Manuf.",)", "")),
       "refused: missing field `uploader` at line 1 column 118"},
      {"rating as a number", Reply::List, listOf(revisionWith(R"("rating":"4.5")", R"("rating":4.5)")),
       "refused: invalid type: floating point `4.5`, expected a string at line 1 column 119"},
      {"rid as text", Reply::List, listOf(revisionWith(R"("rid":7)", R"("rid":"7")")),
       "refused: invalid type: string \"7\", expected u32 at line 1 column 33"},
      {"rid above 32 bits", Reply::List, listOf(revisionWith(R"("rid":7)", R"("rid":4294967296)")),
       "refused: invalid value: integer `4294967296`, expected u32 at line 1 column 40"},
      {"negative rid", Reply::List, listOf(revisionWith(R"("rid":7)", R"("rid":-1)")),
       "refused: invalid value: integer `-1`, expected u32 at line 1 column 32"},
      {"null in a required text", Reply::List, listOf(revisionWith(R"("version":"1.1")", R"("version":null)")),
       "refused: invalid type: null, expected a string at line 1 column 136"},
      {"number as boolean, on line 2", Reply::Login, "{\n  \"result\": 1\n}",
       "refused: invalid type: integer `1`, expected a boolean at line 2 column 13"},
      {"text as boolean", Reply::Login, R"({"result":"true"})",
       "refused: invalid type: string \"true\", expected a boolean at line 1 column 16"},
      {"duplicate key", Reply::Login, R"({"result":true,"result":false})",
       "refused: duplicate field `result` at line 1 column 24"},
      {"text where a record is expected", Reply::List, R"("x")",
       "refused: invalid type: string \"x\", expected struct GdtfListResponse at line 1 column 3"},
      {"number where a mode is expected", Reply::List,
       listOf(revisionWith(R"("rid":7)", R"("modes":[3],"rid":7)")),
       "refused: invalid type: integer `3`, expected struct GdtfMode at line 1 column 34"},
      {"trailing characters", Reply::Login, R"({"result":true} x)", "refused: trailing characters at line 1 column 17"},
      {"an HTML page", Reply::Login, "<html></html>", "refused: expected value at line 1 column 1"},
      {"an empty body", Reply::Login, "", "refused: EOF while parsing a value at line 1 column 0"},
      {"error reply without error", Reply::Error, R"({"code":3})", "refused: missing field `error` at line 1 column 10"},
      {"nesting too deep in a skipped key", Reply::Login, R"({"result":true,"x":)" + std::string(200, '['),
       "refused: recursion limit exceeded at line 1 column 147"},
      {"invalid UTF-8 in a text", Reply::Login, "{\"result\":true,\"notice\":\"a\xC3(\"}",
       "refused: invalid unicode code point at line 1 column 27"},
      {"lone surrogate escape", Reply::Login, R"({"result":true,"notice":"\ud800x"})",
       "refused: lone leading surrogate in hex escape at line 1 column 31"},
      {"trailing comma", Reply::Login, R"({"result":true,})", "refused: trailing comma at line 1 column 16"},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch.
  for (const auto& c : cases) EXPECT_EQ(readAs(c.reply, c.body), c.expected) << c.what;
}

// A field given as {} must produce no key at all, neither null nor an empty text, while `result`
// is written for true and false alike. These answers are only written, so no reader takes part.
TEST(GdtfRecords, WritesDownloadAnswersWithoutEmptyKeys) {
  EXPECT_EQ(toJson(GdtfDownloadResponse{true, "fixture_1.gdtf", {}}).dump(), R"({"result":true,"filePath":"fixture_1.gdtf"})");
  EXPECT_EQ(toJson(GdtfDownloadResponse{false, {}, "Fichier introuvable."}).dump(),
            R"({"result":false,"error":"Fichier introuvable."})");
}

}  // namespace
}  // namespace kalverin
