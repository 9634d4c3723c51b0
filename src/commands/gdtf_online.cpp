#include "commands/gdtf_online.h"

#include <optional>
#include <string>
#include <filesystem>
#include <system_error>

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
constexpr const char* kUnauthorised = "Non autorisé. Veuillez vous connecter.";
constexpr const char* kNotFound = "Fichier introuvable.";

// A command's rejection text, complete with its prefix.
struct Rejection {
  std::string text;
};

template <class Body>
Answer rejecting(Body body) {
  try {
    return body();
  } catch (const Rejection& rejection) {
    return Answer::error(rejection.text);
  }
}

// Runs a step of the HTTP client, turning its fault into the rejection `failure` + its text.
template <class Step>
auto orReject(Step step, const char* failure) {
  try {
    return step();
  } catch (const HttpError& e) {
    throw Rejection{failure + std::string(e.what())};
  }
}

template <class Read>
auto fromBody(const HttpResponse& response, Read read, const char* failure) {
  auto record = orReject([&] { return read(response.body()); }, failure);
  if (!record) throw Rejection{failure + response.decodeError(record.failure().detail)};
  return std::move(*record);
}

HttpClient sessionClient(GdtfSession& session) {
  return orReject([&] { return HttpClient(session.limits().http, session.state().cookies()); },
                  "Failed to build client: ");
}

struct LoginTexts {
  const char* requestFailed;
  const char* parseFailed;
};

Answer loginExchange(HttpClient& client, const GdtfSession& session, const std::string& user,
                     const std::string& password, const LoginTexts& texts) {
  Json body = Json::object();
  body["password"] = password;
  body["user"] = user;
  const auto& limits = session.limits();
  const auto bounds = RequestBounds::inMemory(limits.exchangeDeadline, limits.replyBytes);
  auto response = orReject([&] { return client.postJson(session.baseUrl() + kLoginPath, body.dump(), bounds); },
                           texts.requestFailed);
  return Answer::value(toJson(fromBody(response, readLoginResponse, texts.parseFailed)));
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
  return rejecting([&] {
    auto& session = *args.session;
    auto client = orReject([&] { return HttpClient(session.limits().http); }, texts.requestFailed);
    return loginExchange(client, session, args.email, args.password, texts);
  });
}

Answer login(const LoginArgs& args) {
  const LoginTexts texts{"Login request failed: ", "Failed to parse login response: "};
  return rejecting([&] {
    auto& session = *args.session;
    auto held = session.lock();
    auto client = sessionClient(session);
    return loginExchange(client, session, args.user, args.password, texts);
  });
}

Answer logout(const SessionArgs& args) {
  auto& session = *args.session;
  auto held = session.lock();
  session.state().replaceCookies();
  return Answer::null();
}

Answer getList(const SessionArgs& args) {
  return rejecting([&] {
    auto& session = *args.session;
    auto held = session.lock();
    auto client = sessionClient(session);
    const auto& limits = session.limits();
    const auto bounds = RequestBounds::inMemory(limits.exchangeDeadline, limits.listBytes);
    auto response =
        orReject([&] { return client.get(session.baseUrl() + kListPath, bounds); }, "Get list request failed: ");
    if (response.status == 401) return Answer::value(toJson(GdtfListResponse{false, {}, {}, kUnauthorised}));
    return Answer::value(toJson(fromBody(response, readListResponse, "Failed to parse list response: ")));
  });
}

// A reply whose content type names JSON carries the service's error text, whatever its status.
bool isJsonErrorReply(const std::optional<std::string>& contentType) {
  if (!contentType) return false;
  for (unsigned char c : *contentType) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return contentType->find("application/json") != std::string::npos;
}

// The reply that carries the file itself, and nothing else, goes into the download's file.
bool isFileReply(long status, const std::optional<std::string>& contentType) {
  return status >= 200 && status <= 299 && !isJsonErrorReply(contentType);
}

// Why the file is not a fixture-type file (a ZIP archive whose description.xml is a GDTF
// description holding a fixture type), if it is not.
std::optional<std::string> notAGdtfFile(const std::filesystem::path& file) {
  const std::string prefix = "The service sent no GDTF file: ";
  const auto archive = zip::ZipReader::open(file);
  if (!archive) return prefix + "not a ZIP archive";
  const auto text = descriptionText(*archive);
  if (!text) {
    const Failure& failure = text.failure();
    return prefix + (failure.status == FailureStatus::NotFound ? "no description.xml in the archive"
                                                               : "description.xml cannot be read: " + failure.detail);
  }
  const auto description = gdtf::readDescription(zip::textOf(*text));
  if (!description) return prefix + "description.xml is not a GDTF description: " + description.failure().detail;
  if (!description->fixtureType) return prefix + "description.xml describes no fixture type";
  return std::nullopt;
}

Answer downloadFailed(std::string error) { return Answer::value(toJson(GdtfDownloadResponse{false, {}, std::move(error)})); }

Rejection writeFailed(const std::error_code& error) { return Rejection{"Failed to write file: " + error.message()}; }

// The file goes into a temporary file beside the target as it arrives, and takes the
// target's place once it is whole and a fixture-type file.
Answer downloadFile(const DownloadArgs& args) {
  return rejecting([&] {
    auto& session = *args.session;
    const auto rid = std::to_string(args.rid);
    const auto target = args.outputPath.value_or("fixture_" + rid + ".gdtf");
    auto held = session.lock();
    auto client = sessionClient(session);
    const auto& limits = session.limits();
    DownloadFile file(target);
    const auto route = [&](const HttpHead& head) {
      if (!isFileReply(head.status, head.contentType)) return BodyRoute{nullptr, limits.replyBytes};
      file.open();
      return BodyRoute{&file, limits.fileBytes};
    };
    const RequestBounds bounds{limits.downloadDeadline, route};
    auto response = orReject([&] { return client.get(session.baseUrl() + kDownloadPath + rid, bounds); },
                             "Download request failed: ");
    if (response.status == 404) return downloadFailed(kNotFound);
    if (response.status == 401) return downloadFailed(kUnauthorised);
    if (isJsonErrorReply(response.contentType))
      return downloadFailed(fromBody(response, readErrorResponse, "Failed to parse error response: ").error);
    if (!isFileReply(response.status, response.contentType))
      return downloadFailed("Download failed with HTTP status " + std::to_string(response.status));
    if (file.error()) throw writeFailed(file.error());
    if (response.tooLarge()) return downloadFailed("the file is larger than " + text::byteSizeText(limits.fileBytes));
    orReject([&] { response.checkBody(); }, "Failed to download file: ");
    if (auto problem = notAGdtfFile(file.temporaryPath())) return downloadFailed(std::move(*problem));
    if (auto error = file.commit()) throw writeFailed(error);
    return Answer::value(toJson(GdtfDownloadResponse{true, target, {}}));
  });
}

template <class A>
ArgField<A> sessionArg() {
  return arg<ArgKind::GdtfSession, A>(&A::session);
}

}  // namespace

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
