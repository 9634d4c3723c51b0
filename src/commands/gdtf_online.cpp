/*
 * Talks to the online fixture service over HTTP and turns its replies into answers. Commands that
 * use the stored login lock the shared session first and build a client on its cookies, which
 * makes them take turns; the connection test does neither. A reply's body goes through fromBody
 * into a record and leaves again as JSON. A download is routed by the head of its reply, either to
 * a temporary file or to memory, and the file is checked before it is committed.
 */
#include "commands/gdtf_online.h"

#include <filesystem>
#include <optional>
#include <string>

#include "commands/download_file.h"
#include "commands/gdtf.h"
#include "commands/gdtf_records.h"
#include "commands/gdtf_session.h"
#include "gdtf/description_reader.h"
#include "net/http_client.h"
#include "text/byte_size.h"
#include "zip/zip_reader.h"

namespace kalverin {

namespace {

constexpr const char* kLoginPath = "/apis/public/login.php";
constexpr const char* kListPath = "/apis/public/getList.php";
constexpr const char* kDownloadPath = "/apis/public/downloadFile.php?rid=";
// These two reach the caller as the error text of a value answer whose result is false.
constexpr const char* kUnauthorised = "Non autorisé. Veuillez vous connecter.";
constexpr const char* kNotFound = "Fichier introuvable.";

// The rejection of a command: its phrase, then the text of what failed.
Failure rejection(const char* phrase, const Failure& failure) { return Failure{phrase + failure.detail}; }

// The record read from the reply's body; a body that broke off or does not read rejects after `phrase`.
template <class Read>
auto fromBody(const HttpResponse& response, Read read, const char* phrase) -> decltype(read(std::string_view())) {
  // This is a view and owns nothing, so the record that read builds from it must hold its own
  // text.
  const Result<std::string_view> body = response.body();
  if (!body) return rejection(phrase, body.failure());
  auto record = read(*body);
  if (!record) return Failure{phrase + response.decodeError(record.failure().detail)};
  return record;
}

template <class Record>
Answer recordAnswer(const Result<Record>& record) {
  // A record that could be read is a value answer even when its result is false; only a failure to
  // get the record becomes an error answer.
  return record ? Answer::value(toJson(*record)) : Answer::error(record.failure());
}

Result<HttpClient> sessionClient(GdtfSession& session) {
  // login stores nothing itself, so the session's cookies given to the client here are what
  // carries it to later requests. Callers take the session lock first and keep it while they use
  // the client.
  auto client = HttpClient::open(session.limits().http, session.state().cookies());
  if (!client) return rejection("Failed to build client: ", client.failure());
  return client;
}

// The phrases in which the connection test and the login differ; the exchange itself is shared.
struct LoginTexts {
  const char* requestFailed;
  const char* parseFailed;
};

// The caller decides through the client whose cookies are used: login brings one on the session's
// cookies and holds the lock, testConnection one that was opened without them.
Answer loginExchange(HttpClient& client, const GdtfSession& session, const std::string& user,
                     const std::string& password, const LoginTexts& texts) {
  Json body = Json::object();
  body["password"] = password;
  body["user"] = user;
  const auto& limits = session.limits();
  const auto bounds = RequestBounds::inMemory(limits.exchangeDeadline, limits.replyBytes);
  auto response = client.postJson(session.baseUrl() + kLoginPath, body.dump(), bounds);
  if (!response) return Answer::error(rejection(texts.requestFailed, response.failure()));
  // The status is not looked at: any body is read as a login record, so an HTML error page ends in
  // the parseFailed text.
  return recordAnswer(fromBody(*response, readLoginResponse, texts.parseFailed));
}

struct ConnectionArgs {
  std::string email;
  std::string password;
  std::shared_ptr<GdtfSession> session;
};

struct LoginArgs {
  std::shared_ptr<GdtfSession> session;
  std::string user;
  std::string password;
};

struct SessionArgs {
  std::shared_ptr<GdtfSession> session;
};

struct DownloadArgs {
  std::shared_ptr<GdtfSession> session;
  std::uint32_t rid = 0;
  std::optional<std::string> outputPath;
};

Answer testConnection(const ConnectionArgs& args) {
  const LoginTexts texts{"Request failed: ", "Failed to parse response: "};
  auto& session = *args.session;
  // Opened without the session's cookies, so trying other credentials leaves the stored login as
  // it is. Only the session's limits and address are used, and the lock is not taken.
  auto client = HttpClient::open(session.limits().http);
  if (!client) return Answer::error(rejection(texts.requestFailed, client.failure()));
  return loginExchange(*client, session, args.email, args.password, texts);
}

Answer login(const LoginArgs& args) {
  const LoginTexts texts{"Login request failed: ", "Failed to parse login response: "};
  auto& session = *args.session;
  // The lock must stay in a named variable: it lasts to the end of the function, so no other
  // command works with the cookies while this exchange may change them.
  auto held = session.lock();
  auto client = sessionClient(session);
  if (!client) return Answer::error(client.failure());
  return loginExchange(*client, session, args.user, args.password, texts);
}

Answer logout(const SessionArgs& args) {
  auto& session = *args.session;
  auto held = session.lock();
  // Logout builds no client and sends no request of its own; replacing the cookies is what ends
  // the login on this side.
  session.state().replaceCookies();
  return Answer::null();
}

Answer getList(const SessionArgs& args) {
  auto& session = *args.session;
  auto held = session.lock();
  auto client = sessionClient(session);
  if (!client) return Answer::error(client.failure());
  const auto& limits = session.limits();
  const auto bounds = RequestBounds::inMemory(limits.exchangeDeadline, limits.listBytes);
  auto response = client->get(session.baseUrl() + kListPath, bounds);
  if (!response) return Answer::error(rejection("Get list request failed: ", response.failure()));
  // Tested before the body is read, since the body of a 401 need not be a list record. Timestamp
  // and list stay unset and are left out, so the answer holds just result and error.
  if (response->status == 401) return Answer::value(toJson(GdtfListResponse{false, {}, {}, kUnauthorised}));
  return recordAnswer(fromBody(*response, readListResponse, "Failed to parse list response: "));
}

// A reply whose content type names JSON carries the service's error text, whatever its status.
bool isJsonErrorReply(const std::optional<std::string>& contentType) {
  if (!contentType) return false;
  for (unsigned char c : *contentType) {
    // A value with a control character other than tab, or with a byte above 0x7E, is not taken as
    // text, and the reply then does not count as JSON.
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  // A match anywhere in the value is enough, so "application/json; charset=utf-8" counts too.
  return contentType->find("application/json") != std::string::npos;
}

// The reply that carries the file itself, and nothing else, goes into the download's file.
bool isFileReply(long status, const std::optional<std::string>& contentType) {
  // For example, 200 with "application/octet-stream" is a file and 200 with "application/json" is
  // not; a reply without a content type counts as a file when its status fits.
  return status >= 200 && status <= 299 && !isJsonErrorReply(contentType);
}

// Fails, saying why, unless the file is a fixture-type file (a ZIP archive whose
// description.xml is a GDTF description holding a fixture type).
Result<void> checkGdtfFile(const std::filesystem::path& file) {
  const std::string prefix = "The service sent no GDTF file: ";
  const auto archive = zip::ZipReader::open(file);
  // The checks go from the outside in, each needing the result of the one before, and the first
  // that fails gives the reason.
  if (!archive) return Failure{prefix + "not a ZIP archive"};
  const auto text = descriptionText(*archive);
  if (!text) {
    const Failure& failure = text.failure();
    return Failure{prefix + (failure.status == FailureStatus::NotFound
                                 ? "no description.xml in the archive"
                                 : "description.xml cannot be read: " + failure.detail)};
  }
  const auto description = gdtf::readDescription(zip::textOf(*text));
  if (!description)
    return Failure{prefix + "description.xml is not a GDTF description: " + description.failure().detail};
  if (!description->fixtureType) return Failure{prefix + "description.xml describes no fixture type"};
  return {};
}

// Refusals by the service and files that do not fit are values with result false, while failed
// requests, broken transfers and failed writes are error answers.
Answer downloadFailed(std::string error) { return Answer::value(toJson(GdtfDownloadResponse{false, {}, std::move(error)})); }

Answer writeFailed(const Failure& failure) { return Answer::error(rejection("Failed to write file: ", failure)); }

// The file goes into a temporary file beside the target as it arrives, and takes the
// target's place once it is whole and a fixture-type file.
Answer downloadFile(const DownloadArgs& args) {
  auto& session = *args.session;
  const auto rid = std::to_string(args.rid);
  // Without an outputPath, rid 42 gives the relative name "fixture_42.gdtf".
  const auto target = args.outputPath.value_or("fixture_" + rid + ".gdtf");
  auto held = session.lock();
  auto client = sessionClient(session);
  if (!client) return Answer::error(client.failure());
  const auto& limits = session.limits();
  DownloadFile file(target);
  // Decides from the head where the body goes: with no sink it stays in memory under the reply
  // limit, where the error text can be read from it, and otherwise it goes to the file under the
  // file limit.
  const auto route = [&](const HttpHead& head) {
    if (!isFileReply(head.status, head.contentType)) return BodyRoute{nullptr, limits.replyBytes};
    // Called only once the head promises a file, so an error reply never opens one.
    file.open();
    return BodyRoute{&file, limits.fileBytes};
  };
  const RequestBounds bounds{limits.downloadDeadline, route};
  auto response = client->get(session.baseUrl() + kDownloadPath + rid, bounds);
  if (!response) return Answer::error(rejection("Download request failed: ", response.failure()));
  // The two fixed statuses come before the JSON test, so they give these messages even when the
  // service sent a text of its own.
  if (response->status == 404) return downloadFailed(kNotFound);
  if (response->status == 401) return downloadFailed(kUnauthorised);
  if (isJsonErrorReply(response->contentType)) {
    const auto reply = fromBody(*response, readErrorResponse, "Failed to parse error response: ");
    return reply ? downloadFailed(reply->error) : Answer::error(reply.failure());
  }
  // This is the same question that route asked, so past this line the body went to the file. The
  // two must keep agreeing, or the checks below would look at a file that was never opened.
  if (!isFileReply(response->status, response->contentType))
    return downloadFailed("Download failed with HTTP status " + std::to_string(response->status));
  // A failed local write is reported first, so that it is not mistaken for a fault of the
  // transfer.
  if (!file.written()) return writeFailed(file.written().failure());
  // Asked before checkBody, so a file over the limit gets a message that names the limit.
  if (response->tooLarge()) return downloadFailed("the file is larger than " + text::byteSizeText(limits.fileBytes));
  if (auto body = response->checkBody(); !body) return Answer::error(rejection("Failed to download file: ", body.failure()));
  if (auto checked = checkGdtfFile(file.temporaryPath()); !checked) return downloadFailed(checked.failure().detail);
  // Every return above this line leaves without a commit, so the target keeps what it had.
  if (auto committed = file.commit(); !committed) return writeFailed(committed.failure());
  // The path is sent back because a caller that gave no outputPath does not know the name chosen
  // above.
  return Answer::value(toJson(GdtfDownloadResponse{true, target, {}}));
}

// Serves any argument struct with a member called session. The struct must be named at the call,
// since there is no parameter to deduce it from.
template <class A>
ArgField<A> sessionArg() {
  return arg<ArgKind::GdtfSession, A>(&A::session);
}

}  // namespace

// Even logout, which sends nothing, may have to wait here for the session lock while a download
// holds it.
CommandFamily gdtfOnlineCommands() {
  return {
      command<ConnectionArgs>("test_gdtf_connection", Runs::Task,
                              {arg<ArgKind::Text>("email", &ConnectionArgs::email),
                               arg<ArgKind::Text>("password", &ConnectionArgs::password), sessionArg<ConnectionArgs>()},
                              testConnection),
      command<LoginArgs>("gdtf_login", Runs::Task,
                         {sessionArg<LoginArgs>(), arg<ArgKind::Text>("user", &LoginArgs::user),
                          arg<ArgKind::Text>("password", &LoginArgs::password)},
                         login),
      command<SessionArgs>("gdtf_logout", Runs::Task, {sessionArg<SessionArgs>()}, logout),
      command<SessionArgs>("gdtf_get_list", Runs::Task, {sessionArg<SessionArgs>()}, getList),
      command<DownloadArgs>("gdtf_download_file", Runs::Task,
                            {sessionArg<DownloadArgs>(), arg<ArgKind::U32>("rid", &DownloadArgs::rid),
                             arg<ArgKind::OptionalPath>("outputPath", &DownloadArgs::outputPath)},
                            downloadFile),
  };
}

}  // namespace kalverin
