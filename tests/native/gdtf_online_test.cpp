#include "commands/gdtf_online.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "command_runner.h"
#include "commands/gdtf_session.h"
#include "fake_gdtf_share.h"
#include "fake_tls_peer.h"
#include "fixtures.h"
#include "invoke_session.h"

namespace kalverin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeGdtfShare;
using testing::FakeReply;
using testing::FakeRequest;
using testing::readAll;

const char* const kLogin = "/apis/public/login.php";
const char* const kList = "/apis/public/getList.php";
const char* const kUnauthorised = R"({"result":false,"error":"Non autorisé. Veuillez vous connecter."})";
// A fixture-type file as the service sends it: a ZIP archive whose description.xml holds a fixture type.
const std::string kFixtureBytes = test::zipArchive(
    {test::entry("description.xml", R"(<GDTF DataVersion="1.2"><FixtureType Name="Spot" Manufacturer="Acme"/></GDTF>)"),
     test::entry("models/gltf/Head.glb", std::string("glTF\x02\x00\xff\x10", 8))});

// An archive whose only member is a description.xml holding `text`.
FakeReply archiveReply(const std::string& text) {
  return {200, {{"Content-Type", "application/octet-stream"}}, test::zipArchive({test::entry("description.xml", text)})};
}
const char* const kListBody =
    R"({"result":true,"timestamp":1700000000,"list":[{"rid":42,"fixture":"Spot","manufacturer":"Acme",)"
    R"("revision":"r2","uploader":"Manuf.","rating":"4.5","version":"1.1","modes":[{"name":"Basic","dmxfootprint":16}]}]})";
const char* const kListAnswer =
    R"({"result":true,"timestamp":1700000000,"list":[{"rid":42,"fixture":"Spot","manufacturer":"Acme",)"
    R"("revision":"r2","creationDate":null,"lastModified":null,"uploader":"Manuf.","rating":"4.5","version":"1.1",)"
    R"("creator":null,"uuid":null,"filesize":null,"modes":[{"name":"Basic","dmxfootprint":16}]}]})";

FakeReply jsonReply(int status, std::string body) {
  return {status, {{"Content-Type", "application/json"}}, std::move(body)};
}

// The service as it behaves: login with password "secret" sets a session cookie
// named after the user, and list and download want alice's cookie.
FakeReply service(const FakeRequest& request) {
  if (request.target == kLogin) {
    auto body = nlohmann::json::parse(request.body);
    if (body["password"] != "secret") return jsonReply(200, R"({"result":false,"error":"Mauvais identifiants"})");
    auto reply = jsonReply(200, R"({"result":true,"notice":"Bienvenue"})");
    reply.headers.emplace_back("Set-Cookie", "session=" + body["user"].get<std::string>() + "; Path=/; HttpOnly");
    return reply;
  }
  if (request.header("Cookie") != std::vector<std::string>{"session=alice"}) return {401, {}, "<html>401</html>"};
  if (request.target == kList) return jsonReply(200, kListBody);
  return {200, {{"Content-Type", "application/octet-stream"}}, kFixtureBytes};
}

std::string shown(const Answer& answer) { return answer.ok() ? answer.json().dump() : "rejected: " + answer.errorText(); }

class GdtfOnline : public ::testing::Test {
 protected:
  // Requests to the fake service never go through a proxy of the environment.
  void SetUp() override { setenv("no_proxy", "127.0.0.1", 1); }

  void start(FakeGdtfShare::Handler handler, HttpLimits limits = {}) {
    share_ = std::make_unique<FakeGdtfShare>(std::move(handler));
    session_ = std::make_shared<GdtfSession>(share_->baseUrl(), limits);
  }

  Answer call(const std::string& name, Args args = {}) {
    for (const auto& spec : gdtfOnlineCommands()) {
      if (spec.name != name) continue;
      args.set(Args::kSessionKey, session_);
      return spec.run(args);
    }
    ADD_FAILURE() << "no command " << name;
    return Answer::null();
  }
  Answer login(const std::string& user, const std::string& password) {
    Args args;
    args.set("user", user);
    args.set("password", password);
    return call("gdtf_login", args);
  }
  Answer testConnection(const std::string& email, const std::string& password) {
    Args args;
    args.set("email", email);
    args.set("password", password);
    return call("test_gdtf_connection", args);
  }
  Answer download(std::uint32_t rid, std::optional<std::string> outputPath) {
    Args args;
    args.set("rid", rid);
    if (outputPath) args.set("outputPath", *outputPath);
    return call("gdtf_download_file", args);
  }
  std::string url(const std::string& path) const { return share_->baseUrl() + path; }

  testing::TempFolder folder_;
  const fs::path dir_ = folder_.path();
  std::unique_ptr<FakeGdtfShare> share_;
  std::shared_ptr<GdtfSession> session_;
};

TEST_F(GdtfOnline, LoginCookieCarriesListAndDownloadUntilLogout) {
  start(service);
  EXPECT_EQ(shown(call("gdtf_logout")), "null");
  EXPECT_TRUE(share_->requests().empty());

  EXPECT_EQ(shown(login("alice", "secret")), R"({"result":true,"notice":"Bienvenue"})");
  EXPECT_EQ(shown(call("gdtf_get_list")), kListAnswer);
  const auto target = (dir_ / "spot.gdtf").string();
  EXPECT_EQ(shown(download(42, target)), R"({"result":true,"filePath":")" + target + R"("})");
  EXPECT_EQ(readAll(target), kFixtureBytes);

  auto requests = share_->requests();
  ASSERT_EQ(requests.size(), 3u);
  const auto& loginRequest = requests[0];
  EXPECT_EQ(loginRequest.method, "POST");
  EXPECT_EQ(loginRequest.target, kLogin);
  EXPECT_EQ(loginRequest.body, R"({"password":"secret","user":"alice"})");
  EXPECT_EQ(loginRequest.header("Content-Type"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(loginRequest.header("Accept"), std::vector<std::string>{"*/*"});
  EXPECT_TRUE(loginRequest.header("User-Agent").empty());
  EXPECT_TRUE(loginRequest.header("Cookie").empty());
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].target, kList);
  EXPECT_EQ(requests[2].target, "/apis/public/downloadFile.php?rid=42");
  EXPECT_EQ(requests[2].header("Accept"), std::vector<std::string>{"*/*"});

  EXPECT_EQ(shown(call("gdtf_logout")), "null");
  EXPECT_EQ(share_->requests().size(), 3u);
  EXPECT_EQ(shown(call("gdtf_get_list")), kUnauthorised);
  EXPECT_TRUE(share_->requests().back().header("Cookie").empty());
}

TEST_F(GdtfOnline, ConnectionTestLeavesTheSessionAlone) {
  start(service);
  EXPECT_EQ(shown(testConnection("alice", "secret")), R"({"result":true,"notice":"Bienvenue"})");
  EXPECT_EQ(shown(call("gdtf_get_list")), kUnauthorised);

  EXPECT_EQ(shown(login("alice", "secret")), R"({"result":true,"notice":"Bienvenue"})");
  EXPECT_EQ(shown(testConnection("bob", "secret")), R"({"result":true,"notice":"Bienvenue"})");
  EXPECT_EQ(shown(testConnection("bob", "wrong")), R"({"result":false,"error":"Mauvais identifiants"})");
  EXPECT_EQ(shown(call("gdtf_get_list")), kListAnswer);

  auto requests = share_->requests();
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_EQ(requests[0].body, R"({"password":"secret","user":"alice"})");
  EXPECT_EQ(requests[3].body, R"({"password":"secret","user":"bob"})");
  EXPECT_TRUE(requests[3].header("Cookie").empty());
  EXPECT_EQ(requests[5].header("Cookie"), std::vector<std::string>{"session=alice"});
}

TEST_F(GdtfOnline, RunsThroughTheDispatcherOnOneSession) {
  start(service);
  const auto target = (dir_ / "spot.gdtf").string();
  const Json unauthorised = {{"ok", Json::parse(kUnauthorised)}};
  const Json welcome = {{"ok", {{"result", true}, {"notice", "Bienvenue"}}}};
  const Json alice = {{"user", "alice"}, {"password", "secret"}};
  const std::vector<testing::Call> calls = {
      {"test_gdtf_connection", {{"email", "alice"}, {"password", "secret"}}, welcome},
      {"gdtf_get_list", Json::object(), unauthorised},
      {"gdtf_login", {{"password", "secret"}},
       {{"error", "invalid args `user` for command `gdtf_login`: command gdtf_login missing required key user"}}},
      {"gdtf_login", alice, welcome},
      {"gdtf_get_list", Json::object(), {{"ok", Json::parse(kListAnswer)}}},
      {"gdtf_download_file", {{"rid", 42}, {"outputPath", target}}, {{"ok", {{"result", true}, {"filePath", target}}}}},
      {"gdtf_logout", Json::object(), {{"ok", nullptr}}},
      {"gdtf_download_file", {{"rid", 42}, {"outputPath", nullptr}}, {{"ok", Json::parse(kUnauthorised)}}},
  };
  testing::expectAnswers(calls, testing::session(calls, "--gdtf-share-url=" + share_->baseUrl()));
  EXPECT_EQ(readAll(target), kFixtureBytes);
  EXPECT_EQ(share_->requests().size(), 6u) << "the refused call and the logout send nothing";
}

struct ReplyCase {
  const char* what;
  const char* command;
  FakeReply reply;
  std::string expected;  // "{url}" stands for the request's address
  bool prefixOnly = false;
};

std::string withUrl(std::string text, const std::string& url) {
  auto at = text.find("{url}");
  return at == std::string::npos ? text : text.replace(at, 5, url);
}

TEST_F(GdtfOnline, AnswersEveryKindOfReply) {
  const FakeReply html{500, {{"Content-Type", "text/html"}}, "<html>Server error</html>"};
  const FakeReply jsonError = jsonReply(200, R"({"error":"Quota atteint","code":7})");
  FakeReply charsetError = jsonError;
  charsetError.headers = {{"Content-Type", "application/json; charset=utf-8"}};
  FakeReply failedJsonError = charsetError;
  failedJsonError.status = 500;
  FakeReply brokenBody{200, {{"Content-Type", "application/octet-stream"}}, kFixtureBytes, FakeReply::Cut::InBody};
  FakeReply brokenHead{200, {}, "", FakeReply::Cut::BeforeStatus};
  const FakeReply htmlPage{200, {{"Content-Type", "text/html; charset=UTF-8"}}, "<!DOCTYPE html><html>Log in</html>"};
  const FakeReply notAFixtureType{200, {{"Content-Type", "application/octet-stream"}},
                                  test::zipArchive({test::entry("readme.txt", "no description")})};
  const std::string downloadPath = "/apis/public/downloadFile.php?rid=9";

  const ReplyCase cases[] = {
      {"login refused with 403", "gdtf_login", jsonReply(403, R"({"result":false,"error":"Interdit"})"),
       R"({"result":false,"error":"Interdit"})"},
      {"login answered with HTML", "gdtf_login", html,
       "rejected: Failed to parse login response: error decoding response body for url ({url}): expected value at "
       "line 1 column 1"},
      {"connection test answered with HTML", "test_gdtf_connection", html,
       "rejected: Failed to parse response: error decoding response body for url ({url}): expected value at line 1 "
       "column 1"},
      {"login connection dropped", "gdtf_login", brokenHead,
       "rejected: Login request failed: error sending request for url ({url}): ", true},
      {"connection test connection dropped", "test_gdtf_connection", brokenHead,
       "rejected: Request failed: error sending request for url ({url}): ", true},
      {"list answered 401", "gdtf_get_list", {401, {{"Content-Type", "text/html"}}, "<html>nope</html>"},
       kUnauthorised},
      {"list answered 500 with a list", "gdtf_get_list", jsonReply(500, kListBody), kListAnswer},
      {"list answered with HTML", "gdtf_get_list", html,
       "rejected: Failed to parse list response: error decoding response body for url ({url}): expected value at "
       "line 1 column 1"},
      {"list connection dropped", "gdtf_get_list", brokenHead,
       "rejected: Get list request failed: error sending request for url ({url}): ", true},
      {"download answered 404", "gdtf_download_file", {404, {}, "{}"}, R"({"result":false,"error":"Fichier introuvable."})"},
      {"download answered 401", "gdtf_download_file", {401, {}, ""},
       R"({"result":false,"error":"Non autorisé. Veuillez vous connecter."})"},
      {"download answered a JSON error", "gdtf_download_file", charsetError, R"({"result":false,"error":"Quota atteint"})"},
      {"download answered a JSON error with 500", "gdtf_download_file", failedJsonError,
       R"({"result":false,"error":"Quota atteint"})"},
      {"download answered an unreadable JSON error", "gdtf_download_file", jsonReply(200, R"({"message":"x"})"),
       "rejected: Failed to parse error response: error decoding response body for url ({url}): missing field `error` "
       "at line 1 column 15"},
      {"download answered 500 with HTML", "gdtf_download_file", html,
       R"({"result":false,"error":"Download failed with HTTP status 500"})"},
      {"download answered 200 with an HTML page", "gdtf_download_file", htmlPage,
       R"({"result":false,"error":"The service sent no GDTF file: not a ZIP archive"})"},
      {"download answered a ZIP archive without description.xml", "gdtf_download_file", notAFixtureType,
       R"({"result":false,"error":"The service sent no GDTF file: no description.xml in the archive"})"},
      {"download answered an HTML page as description.xml", "gdtf_download_file",
       archiveReply("<html><body>Bad Description Beam</body></html>"),
       R"({"result":false,"error":"The service sent no GDTF file: description.xml describes no fixture type"})"},
      {"download answered a description.xml that is no XML", "gdtf_download_file", archiveReply("<GDTF><FixtureType></GDTF>"),
       R"({"result":false,"error":"The service sent no GDTF file: description.xml is not a GDTF description: )", true},
      {"download answered a description.xml that is not UTF-8", "gdtf_download_file",
       archiveReply("<GDTF><FixtureType Name=\"caf\xE9\"/></GDTF>"),
       R"({"result":false,"error":"The service sent no GDTF file: description.xml cannot be read: stream did not contain valid UTF-8"})"},
      {"download body breaks off", "gdtf_download_file", brokenBody,
       "rejected: Failed to download file: error reading response body for url ({url}): ", true},
      {"download connection dropped", "gdtf_download_file", brokenHead,
       "rejected: Download request failed: error sending request for url ({url}): ", true},
  };
  for (const auto& c : cases) {
    start([&](const FakeRequest&) { return c.reply; });
    const std::string command = c.command;
    Answer answer = command == "gdtf_download_file" ? download(9, (dir_ / "f.gdtf").string())
                    : command == "gdtf_login"       ? login("alice", "secret")
                    : command == "test_gdtf_connection" ? testConnection("alice", "secret")
                                                        : call(command);
    const auto path = command == "gdtf_download_file" ? downloadPath : command == "gdtf_get_list" ? kList : kLogin;
    const auto expected = withUrl(c.expected, url(path));
    const auto text = shown(answer);
    EXPECT_EQ(c.prefixOnly ? text.substr(0, expected.size()) : text, expected) << c.what << ": " << text;
    EXPECT_FALSE(fs::exists(dir_ / "f.gdtf")) << c.what;
  }
}

TEST_F(GdtfOnline, RedirectsKeepTheirCookiesAndStopAfterTen) {
  start([](const FakeRequest& request) {
    if (request.target == kLogin)
      return FakeReply{302, {{"Location", "/welcome"}, {"Set-Cookie", "session=alice; Path=/"}}, ""};
    if (request.target == "/welcome") return jsonReply(200, R"({"result":true})");
    if (request.header("Cookie") != std::vector<std::string>{"session=alice"}) return FakeReply{401, {}, ""};
    return FakeReply{302, {{"Location", kList}}, ""};
  });
  EXPECT_EQ(shown(login("alice", "secret")), R"({"result":true})");
  const auto expected = "rejected: Get list request failed: error sending request for url (" + url(kList) + "): ";
  EXPECT_EQ(shown(call("gdtf_get_list")).substr(0, expected.size()), expected);
  EXPECT_EQ(share_->requests().size(), 2u + 11u) << "the first list request and its 10 redirects";
}

// A redirect that leaves the service's origin is refused before it is followed, so the
// password in a login's body, and the session's cookies, go nowhere else.
TEST_F(GdtfOnline, FollowsRedirectsOnlyWithinTheServiceOrigin) {
  FakeGdtfShare elsewhere([](const FakeRequest&) { return jsonReply(200, R"({"result":true})"); });
  std::string location;
  start([&](const FakeRequest& request) {
    if (request.target.starts_with("/moved/")) return jsonReply(200, R"({"result":true,"notice":"moved"})");
    return FakeReply{307, {{"Location", location}}, ""};
  });
  const std::string port = share_->baseUrl().substr(std::string("http://127.0.0.1").size());
  struct Case {
    const char* what;
    const char* command;
    std::string location;
    bool followed;
  };
  const Case cases[] = {
      {"login to another port", "gdtf_login", elsewhere.baseUrl() + kLogin, false},
      {"login to another host", "gdtf_login", "http://localhost" + port + kLogin, false},
      {"login to another scheme", "gdtf_login", "https://127.0.0.1" + port + kLogin, false},
      {"list to another port", "gdtf_get_list", elsewhere.baseUrl() + kList, false},
      {"login to a path of the service", "gdtf_login", "/moved/login", true},
      {"login to the service, written in capitals", "gdtf_login", "HTTP://127.0.0.1" + port + "/moved/login", true},
  };
  for (const auto& c : cases) {
    location = c.location;
    const std::size_t before = share_->requests().size();
    const bool isLogin = std::string(c.command) == "gdtf_login";
    const auto text = shown(isLogin ? login("alice", "secret") : call(c.command));
    const auto requests = share_->requests();
    if (c.followed) {
      EXPECT_EQ(text, R"({"result":true,"notice":"moved"})") << c.what;
      ASSERT_EQ(requests.size(), before + 2) << c.what;
      EXPECT_EQ(requests.back().method, "POST") << c.what;
      EXPECT_EQ(requests.back().body, R"({"password":"secret","user":"alice"})") << c.what;
    } else {
      const std::string phrase = isLogin ? "Login request failed: " : "Get list request failed: ";
      EXPECT_EQ(text, "rejected: " + phrase + "error following redirect for url (" + url(isLogin ? kLogin : kList) +
                          "): redirected away from the service to " + c.location)
          << c.what;
      EXPECT_EQ(requests.size(), before + 1) << c.what << ": the redirect is not followed";
    }
  }
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(GdtfOnline, RefusesAnUntrustedCertificate) {
  testing::FakeTlsPeer peer;
  session_ = std::make_shared<GdtfSession>(peer.baseUrl());
  const std::string expected = "error sending request for url (" + peer.baseUrl() + kLogin + "): SSL certificate problem";
  const std::pair<Answer, std::string> cases[] = {
      {login("alice", "secret"), "rejected: Login request failed: " + expected},
      {testConnection("alice", "secret"), "rejected: Request failed: " + expected},
  };
  for (const auto& [answer, prefix] : cases) EXPECT_EQ(shown(answer).substr(0, prefix.size()), prefix);
}

TEST_F(GdtfOnline, WritesTheDownloadWithoutFollowingLinks) {
  start([](const FakeRequest&) { return FakeReply{200, {}, kFixtureBytes}; });
  const auto working = fs::current_path();
  fs::current_path(dir_);
  std::ofstream(dir_ / "victim.txt") << "keep";
  fs::create_symlink(dir_ / "victim.txt", dir_ / "link.gdtf");
  std::ofstream(dir_ / "old.gdtf") << "an older file of that name, longer than the download";

  struct Case {
    const char* what;
    std::optional<std::string> outputPath;
    std::string expected;
    fs::path written;
  };
  const Case cases[] = {
      {"default name in the working folder", std::nullopt, R"({"result":true,"filePath":"fixture_42.gdtf"})",
       dir_ / "fixture_42.gdtf"},
      {"existing file replaced", (dir_ / "old.gdtf").string(),
       R"({"result":true,"filePath":")" + (dir_ / "old.gdtf").string() + R"("})", dir_ / "old.gdtf"},
      {"symbolic link refused", (dir_ / "link.gdtf").string(),
       "rejected: Failed to write file: Too many levels of symbolic links", {}},
      {"missing folder", (dir_ / "missing" / "x.gdtf").string(), "rejected: Failed to write file: No such file or directory",
       {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(download(42, c.outputPath)), c.expected) << c.what;
    if (!c.written.empty()) {
      EXPECT_EQ(readAll(c.written), kFixtureBytes) << c.what;
    }
  }
  EXPECT_EQ(readAll(dir_ / "victim.txt"), "keep");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.gdtf"));
  fs::current_path(working);
}

TEST_F(GdtfOnline, StalledRequestsTimeOutAndFreeTheLock) {
  const std::string stalledDownload = "/apis/public/downloadFile.php?rid=7";
  start(
      [&](const FakeRequest& request) {
        if (request.target == kList) return jsonReply(200, kListBody);
        FakeReply reply{200, {}, kFixtureBytes, FakeReply::Cut::BeforeStatus, true};
        if (request.target == stalledDownload) reply.cut = FakeReply::Cut::InBody;
        return reply;
      },
      HttpLimits{2000, 1});

  struct Case {
    const char* what;
    std::function<Answer()> run;
    std::string expected;
  };
  const auto target = (dir_ / "slow.gdtf").string();
  const std::string silent = "the service did not answer (";
  const Case cases[] = {
      {"login stalled before the status", [&] { return login("alice", "secret"); },
       "rejected: Login request failed: error sending request for url (" + url(kLogin) + "): " + silent},
      {"download stalled in the body", [&] { return download(7, target); },
       "rejected: Failed to download file: error reading response body for url (" + url(stalledDownload) + "): " +
           silent},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(c.run()).substr(0, c.expected.size()), c.expected) << c.what;
    EXPECT_EQ(shown(call("gdtf_get_list")), kListAnswer) << c.what;
  }
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(GdtfOnline, ASlowTransferThatStillMovesGoesOn) {
  start([](const FakeRequest&) { return FakeReply{200, {}, kFixtureBytes, FakeReply::Cut::None, false, 400ms}; },
        HttpLimits{2000, 2});
  // Eight pieces over more than three seconds: longer than the stall limit, yet never still for it.
  const auto target = (dir_ / "slow.gdtf").string();
  EXPECT_EQ(shown(download(8, target)), R"({"result":true,"filePath":")" + target + R"("})");
  EXPECT_EQ(readAll(target), kFixtureBytes);
}

TEST_F(GdtfOnline, AStalledExchangeMakesTheOthersWaitTheirTurn) {
  start([](const FakeRequest& request) {
    if (request.target == kList) return jsonReply(200, kListBody);
    if (request.target == kLogin) return jsonReply(200, R"({"result":true})");
    return FakeReply{200, {}, kFixtureBytes, FakeReply::Cut::None, true};
  });
  const auto target = (dir_ / "queued.gdtf").string();
  Answer downloaded = Answer::null(), listed = Answer::null();
  std::thread downloading([&] { downloaded = download(5, target); });
  share_->waitForRequests(1);
  std::thread listing([&] { listed = call("gdtf_get_list"); });

  EXPECT_EQ(shown(testConnection("alice", "secret")), R"({"result":true})");
  share_->releaseStalls();
  downloading.join();
  listing.join();

  EXPECT_EQ(shown(downloaded), R"({"result":true,"filePath":")" + target + R"("})");
  EXPECT_EQ(shown(listed), kListAnswer);
  auto requests = share_->requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].target, kLogin);
  EXPECT_TRUE(requests[1].arrivedDuringStall) << "the connection test runs beside the stalled download";
  EXPECT_EQ(requests[2].target, kList);
  EXPECT_FALSE(requests[2].arrivedDuringStall) << "the list waits until the download has answered";
}

}  // namespace
}  // namespace kalverin
