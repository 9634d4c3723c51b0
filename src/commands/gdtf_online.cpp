#include "commands/gdtf_online.h"

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "commands/gdtf.h"
#include "commands/gdtf_records.h"
#include "commands/gdtf_session.h"
#include "commands/no_follow_file.h"
#include "gdtf/description_reader.h"
#include "json/strict_reader.h"
#include "net/http_client.h"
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
decltype(auto) fromBody(const HttpResponse& response, Read read, const char* failure) {
  try {
    return read(response.body());
  } catch (const HttpError& e) {
    throw Rejection{failure + std::string(e.what())};
  } catch (const json::Refusal& e) {
    throw Rejection{failure + response.decodeError(e.what())};
  }
}

HttpClient sessionClient(GdtfSession& session) {
  return orReject([&] { return HttpClient(session.limits(), session.state().cookies()); }, "Failed to build client: ");
}

struct LoginTexts {
  const char* requestFailed;
  const char* parseFailed;
};

Answer loginExchange(HttpClient& client, const std::string& baseUrl, const std::string& user,
                     const std::string& password, const LoginTexts& texts) {
  Json body = Json::object();
  body["password"] = password;
  body["user"] = user;
  auto response = orReject([&] { return client.postJson(baseUrl + kLoginPath, body.dump()); }, texts.requestFailed);
  return Answer::value(toJson(fromBody(response, readLoginResponse, texts.parseFailed)));
}

Answer testConnection(const Args& args) {
  const LoginTexts texts{"Request failed: ", "Failed to parse response: "};
  return rejecting([&] {
    auto& session = *args.session();
    auto client = orReject([&] { return HttpClient(session.limits()); }, texts.requestFailed);
    return loginExchange(client, session.baseUrl(), args.text("email"), args.text("password"), texts);
  });
}

Answer login(const Args& args) {
  const LoginTexts texts{"Login request failed: ", "Failed to parse login response: "};
  return rejecting([&] {
    auto& session = *args.session();
    auto held = session.lock();
    auto client = sessionClient(session);
    return loginExchange(client, session.baseUrl(), args.text("user"), args.text("password"), texts);
  });
}

Answer logout(const Args& args) {
  auto& session = *args.session();
  auto held = session.lock();
  session.state().replaceCookies();
  return Answer::null();
}

Answer getList(const Args& args) {
  return rejecting([&] {
    auto& session = *args.session();
    auto held = session.lock();
    auto client = sessionClient(session);
    auto response = orReject([&] { return client.get(session.baseUrl() + kListPath); }, "Get list request failed: ");
    if (response.status == 401) return Answer::value(toJson(GdtfListResponse{false, {}, {}, kUnauthorised}));
    return Answer::value(toJson(fromBody(response, readListResponse, "Failed to parse list response: ")));
  });
}

// A reply whose content type names JSON carries the service's error text, whatever its status.
bool isJsonErrorReply(const HttpResponse& response) {
  if (!response.contentType) return false;
  for (unsigned char c : *response.contentType) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return response.contentType->find("application/json") != std::string::npos;
}

// Why the bytes are not a fixture-type file (a ZIP archive whose description.xml is a GDTF
// description holding a fixture type), if they are not.
std::optional<std::string> notAGdtfFile(std::string_view bytes) {
  const std::string prefix = "The service sent no GDTF file: ";
  auto opened = zip::ZipReader::openBytes(bytes);
  if (std::holds_alternative<zip::OpenFailure>(opened)) return prefix + "not a ZIP archive";
  auto text = descriptionText(std::get<zip::ZipReader>(opened));
  if (auto* failure = std::get_if<DescriptionTextFailure>(&text)) {
    return prefix + (failure->missing ? "no description.xml in the archive"
                                      : "description.xml cannot be read: " + failure->reason);
  }
  auto description = gdtf::readDescription(zip::textOf(std::get<zip::Bytes>(text)));
  if (auto* error = std::get_if<std::string>(&description)) return prefix + "description.xml is not a GDTF description: " + *error;
  if (!std::get<gdtf::Description>(description).fixtureType) return prefix + "description.xml describes no fixture type";
  return std::nullopt;
}

Answer downloadFailed(std::string error) { return Answer::value(toJson(GdtfDownloadResponse{false, {}, std::move(error)})); }

Answer downloadFile(const Args& args) {
  return rejecting([&] {
    auto& session = *args.session();
    const auto rid = std::to_string(args.u32("rid"));
    const auto target = args.optionalText("outputPath").value_or("fixture_" + rid + ".gdtf");
    auto held = session.lock();
    auto client = sessionClient(session);
    auto response = orReject([&] { return client.get(session.baseUrl() + kDownloadPath + rid); }, "Download request failed: ");
    if (response.status == 404) return downloadFailed(kNotFound);
    if (response.status == 401) return downloadFailed(kUnauthorised);
    if (isJsonErrorReply(response))
      return downloadFailed(fromBody(response, readErrorResponse, "Failed to parse error response: ").error);
    if (response.status < 200 || response.status > 299)
      return downloadFailed("Download failed with HTTP status " + std::to_string(response.status));
    const auto& bytes = fromBody(response, [](const std::string& body) -> const std::string& { return body; },
                               "Failed to download file: ");
    if (auto problem = notAGdtfFile(bytes)) return downloadFailed(std::move(*problem));
    try {
      writeFileNoFollow(target, bytes);
    } catch (const std::system_error& e) {
      throw Rejection{"Failed to write file: " + std::string(e.what())};
    }
    return Answer::value(toJson(GdtfDownloadResponse{true, target, {}}));
  });
}

ArgSpec sessionArg() { return {Args::kSessionKey, ArgKind::GdtfSession}; }

}  // namespace

CommandFamily gdtfOnlineCommands() {
  return {
      {"test_gdtf_connection", Runs::Task, {{"email", ArgKind::Text}, {"password", ArgKind::Text}, sessionArg()}, testConnection},
      {"gdtf_login", Runs::Task, {sessionArg(), {"user", ArgKind::Text}, {"password", ArgKind::Text}}, login},
      {"gdtf_logout", Runs::Task, {sessionArg()}, logout},
      {"gdtf_get_list", Runs::Task, {sessionArg()}, getList},
      {"gdtf_download_file", Runs::Task, {sessionArg(), {"rid", ArgKind::U32}, {"outputPath", ArgKind::OptionalPath}},
       downloadFile},
  };
}

}  // namespace kalverin
