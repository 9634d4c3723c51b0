/*
 * Checks the commands that log in to, list and download from the GDTF service by running them
 * against a fake service inside the test process and comparing their answers as exact text. Apart
 * from the certificate test, each test first calls start with a handler that plays the service,
 * then runs commands and looks at the requests that arrived and at the files in a temporary
 * folder. Commands run through the fixture share one session, which carries the login cookie from
 * one to the next, so the order of calls within a test matters. Several handlers read local
 * variables by reference, which lets a loop change the reply between commands without starting a
 * new service.
 */
#include "commands/gdtf_online.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
// The answer that list and download give to a 401, whatever the body of that reply was.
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
// What gdtf_get_list makes of kListBody. The fields missing from the body, creationDate,
// lastModified, creator, uuid and filesize, come back as null, and since tests compare the dumped
// text, the order of the keys counts too.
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
    // A wrong password is refused with status 200, so a client can learn of the refusal only from
    // the body.
    if (body["password"] != "secret") return jsonReply(200, R"({"result":false,"error":"Mauvais identifiants"})");
    auto reply = jsonReply(200, R"({"result":true,"notice":"Bienvenue"})");
    // Bob's login yields session=bob, which the check below refuses. A cookie that strays from one
    // login into another's session therefore shows up as a 401.
    reply.headers.emplace_back("Set-Cookie", "session=" + body["user"].get<std::string>() + "; Path=/; HttpOnly");
    return reply;
  }
  // The whole vector is compared, so the request must carry exactly one Cookie header with exactly
  // this one cookie.
  if (request.header("Cookie") != std::vector<std::string>{"session=alice"}) return {401, {}, "<html>401</html>"};
  if (request.target == kList) return jsonReply(200, kListBody);
  // Every remaining target counts as a download; the rid is not looked at, so tests that care
  // about it check the recorded request.
  return {200, {{"Content-Type", "application/octet-stream"}}, kFixtureBytes};
}

// Turns both outcomes into one comparable string. The prefix "rejected: " separates a command that
// failed from one that succeeded with {"result":false,...}, a difference the tables below depend
// on.
std::string shown(const Answer& answer) { return answer.ok() ? answer.json().dump() : "rejected: " + answer.errorText(); }

// Holds one fake service and one session, and reaches the commands by name through call. The
// helpers above run only build the arguments.
class GdtfOnline : public ::testing::Test {
 protected:
  // Requests to the fake service never go through a proxy of the environment.
  void SetUp() override { setenv("no_proxy", "127.0.0.1", 1); }

  // Replaces both the service and the session, so a second call within a test begins without
  // cookies. Addresses taken from url or urlOf before the call belong to the earlier service and
  // must be computed again.
  void start(FakeGdtfShare::Handler handler, GdtfLimits limits = {}) {
    share_ = std::make_unique<FakeGdtfShare>(std::move(handler));
    session_ = std::make_shared<GdtfSession>(share_->baseUrl(), limits);
  }

  // Finds the command in the table by its exact name and runs it on session_. The services object
  // is built anew for each call, and what lasts between calls is the shared session.
  Answer call(const std::string& name, const Json& args = Json::object()) {
    for (const auto& spec : gdtfOnlineCommands()) {
      if (spec.name != name) continue;
      DispatcherServices services;
      services.session = session_;
      return testing::runSpec(spec, args, services);
    }
    // A misspelt name marks the test as failed and answers null instead of stopping the program,
    // so the comparison in the caller still runs.
    ADD_FAILURE() << "no command " << name;
    return Answer::null();
  }
  Answer login(const std::string& user, const std::string& password) {
    return call("gdtf_login", Json{{"user", user}, {"password", password}});
  }
  Answer testConnection(const std::string& email, const std::string& password) {
    return call("test_gdtf_connection", Json{{"email", email}, {"password", password}});
  }
  // With no outputPath the key is left out of the arguments altogether, and the command then picks
  // the name itself: rid 42 becomes fixture_42.gdtf in the working folder.
  Answer download(std::uint32_t rid, std::optional<std::string> outputPath) {
    Json args{{"rid", rid}};
    if (outputPath) args["outputPath"] = *outputPath;
    return call("gdtf_download_file", args);
  }
  // Each command that talks to the service, with arguments it accepts; a download goes to "f.gdtf".
  Answer run(const std::string& command) {
    if (command == "gdtf_login") return login("alice", "secret");
    if (command == "test_gdtf_connection") return testConnection("alice", "secret");
    // The number 9 must stay the same as in urlOf, or the addresses expected in error texts no
    // longer match.
    if (command == "gdtf_download_file") return download(9, (dir_ / "f.gdtf").string());
    return call(command);
  }
  // The address that `run` asks for.
  std::string urlOf(const std::string& command) const {
    if (command == "gdtf_download_file") return url("/apis/public/downloadFile.php?rid=9");
    return url(command == "gdtf_get_list" ? kList : kLogin);
  }
  std::string url(const std::string& path) const { return share_->baseUrl() + path; }

  testing::TempFolder folder_;
  // Initialised from folder_, so it has to be declared after it.
  const fs::path dir_ = folder_.path();
  std::unique_ptr<FakeGdtfShare> share_;
  // Declared after share_ and so destroyed before it: the session is let go while the service it
  // talks to still exists.
  std::shared_ptr<GdtfSession> session_;
};

TEST_F(GdtfOnline, LoginCookieCarriesListAndDownloadUntilLogout) {
  start(service);
  // Logging out without a login is no error, and the empty request list below shows that it is
  // settled without asking the service.
  EXPECT_EQ(shown(call("gdtf_logout")), "null");
  EXPECT_TRUE(share_->requests().empty());

  EXPECT_EQ(shown(login("alice", "secret")), R"({"result":true,"notice":"Bienvenue"})");
  EXPECT_EQ(shown(call("gdtf_get_list")), kListAnswer);
  const auto target = (dir_ / "spot.gdtf").string();
  EXPECT_EQ(shown(download(42, target)), R"({"result":true,"filePath":")" + target + R"("})");
  EXPECT_EQ(readAll(target), kFixtureBytes);

  auto requests = share_->requests();
  // An ASSERT, because the lines below index into the vector and must not run when a request is
  // missing.
  ASSERT_EQ(requests.size(), 3u);
  const auto& loginRequest = requests[0];
  EXPECT_EQ(loginRequest.method, "POST");
  EXPECT_EQ(loginRequest.target, kLogin);
  // Compared as text, so password has to come before user although login passes them the other way
  // round.
  EXPECT_EQ(loginRequest.body, R"({"password":"secret","user":"alice"})");
  EXPECT_EQ(loginRequest.header("Content-Type"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(loginRequest.header("Accept"), std::vector<std::string>{"*/*"});
  // The client sends no User-Agent header at all, not even a default one.
  EXPECT_TRUE(loginRequest.header("User-Agent").empty());
  EXPECT_TRUE(loginRequest.header("Cookie").empty());
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].target, kList);
  EXPECT_EQ(requests[2].target, "/apis/public/downloadFile.php?rid=42");
  EXPECT_EQ(requests[2].header("Accept"), std::vector<std::string>{"*/*"});

  EXPECT_EQ(shown(call("gdtf_logout")), "null");
  // Still the login, the list and the download: logging out drops the cookie locally and sends
  // nothing.
  EXPECT_EQ(share_->requests().size(), 3u);
  EXPECT_EQ(shown(call("gdtf_get_list")), kUnauthorised);
  // The 401 alone could also come from a wrong cookie; this shows that none was sent.
  EXPECT_TRUE(share_->requests().back().header("Cookie").empty());
}

TEST_F(GdtfOnline, ConnectionTestLeavesTheSessionAlone) {
  start(service);
  EXPECT_EQ(shown(testConnection("alice", "secret")), R"({"result":true,"notice":"Bienvenue"})");
  // The connection test just received session=alice, which would have opened the list had it been
  // kept.
  EXPECT_EQ(shown(call("gdtf_get_list")), kUnauthorised);

  EXPECT_EQ(shown(login("alice", "secret")), R"({"result":true,"notice":"Bienvenue"})");
  // Had this login reached the session, session=bob would have replaced alice's cookie and the
  // list below would be refused.
  EXPECT_EQ(shown(testConnection("bob", "secret")), R"({"result":true,"notice":"Bienvenue"})");
  EXPECT_EQ(shown(testConnection("bob", "wrong")), R"({"result":false,"error":"Mauvais identifiants"})");
  EXPECT_EQ(shown(call("gdtf_get_list")), kListAnswer);

  auto requests = share_->requests();
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_EQ(requests[0].body, R"({"password":"secret","user":"alice"})");
  EXPECT_EQ(requests[3].body, R"({"password":"secret","user":"bob"})");
  // Nothing flows the other way either: the session already holds alice's cookie here, and the
  // connection test does not send it. Index 3 is the first test for bob, after one connection
  // test, one list and one login.
  EXPECT_TRUE(requests[3].header("Cookie").empty());
  EXPECT_EQ(requests[5].header("Cookie"), std::vector<std::string>{"session=alice"});
}

TEST_F(GdtfOnline, RunsThroughTheDispatcherOnOneSession) {
  start(service);
  const auto target = (dir_ / "spot.gdtf").string();
  const Json unauthorised = {{"ok", Json::parse(kUnauthorised)}};
  const Json welcome = {{"ok", {{"result", true}, {"notice", "Bienvenue"}}}};
  const Json alice = {{"user", "alice"}, {"password", "secret"}};
  // The order carries the meaning: the list is refused before the login and answered after it, and
  // the download after the logout is refused again. A null outputPath is accepted like a missing
  // one, and that call gets as far as the service.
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
  // The flag points the dispatcher at the fake service, so the session_ of the fixture takes no
  // part in these calls.
  testing::expectAnswers(calls, testing::session(calls, "--gdtf-share-url=" + share_->baseUrl()));
  EXPECT_EQ(readAll(target), kFixtureBytes);
  // Of the eight calls, the login without a user and the logout stay local, which leaves 8 - 2 = 6
  // requests.
  EXPECT_EQ(share_->requests().size(), 6u) << "the refused call and the logout send nothing";
}

struct ReplyCase {
  const char* what;
  const char* command;
  FakeReply reply;
  std::string expected;  // "{url}" stands for the request's address
  // Set where the message ends in wording from the transport or the XML parser, of which only the
  // part before it is compared.
  bool prefixOnly = false;
};

// Replaces the first "{url}" only, five characters long, and returns text without one unchanged.
// The address must be filled in late because it depends on the running service.
std::string withUrl(std::string text, const std::string& url) {
  auto at = text.find("{url}");
  return at == std::string::npos ? text : text.replace(at, 5, url);
}

TEST_F(GdtfOnline, AnswersEveryKindOfReply) {
  const FakeReply html{500, {{"Content-Type", "text/html"}}, "<html>Server error</html>"};
  const FakeReply jsonError = jsonReply(200, R"({"error":"Quota atteint","code":7})");
  FakeReply charsetError = jsonError;
  // A parameter after the media type must not keep the reply from being recognised as JSON.
  charsetError.headers = {{"Content-Type", "application/json; charset=utf-8"}};
  FakeReply failedJsonError = charsetError;
  // With status 500 the JSON error text still wins over the general message about the HTTP status,
  // which is left for replies such as html.
  failedJsonError.status = 500;
  FakeReply brokenBody{200, {{"Content-Type", "application/octet-stream"}}, kFixtureBytes, FakeReply::Cut::InBody};
  FakeReply brokenHead{200, {}, "", FakeReply::Cut::BeforeStatus};
  // A status of 200 is not enough for a download: here the content is a web page, so the check has
  // to look at the bytes.
  const FakeReply htmlPage{200, {{"Content-Type", "text/html; charset=UTF-8"}}, "<!DOCTYPE html><html>Log in</html>"};
  const FakeReply notAFixtureType{200, {{"Content-Type", "application/octet-stream"}},
                                  test::zipArchive({test::entry("readme.txt", "no description")})};
  // Replies that say no, such as a 401, a 404 or a file that is no fixture type, become an answer
  // with result false, while broken connections and unreadable replies reject the command. A list
  // sent with status 500 is still accepted, as its body parses. Positions in parse errors count
  // from 1: {"message":"x"} has 15 characters, and the missing field is noticed at the closing
  // brace, in column 15.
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
    // Each case gets its own service and session, so no cookie or connection from an earlier reply
    // can influence it.
    start([&](const FakeRequest&) { return c.reply; });
    // Only valid after start, since urlOf reads the address of the service that start has just
    // made.
    const auto expected = withUrl(c.expected, urlOf(c.command));
    const auto text = shown(run(c.command));
    // If the text is shorter than the prefix, substr returns all of it and the comparison fails
    // normally.
    EXPECT_EQ(c.prefixOnly ? text.substr(0, expected.size()) : text, expected) << c.what << ": " << text;
    // None of the cases is a successful download, so the folder has to be empty after each one,
    // temporary files included.
    EXPECT_TRUE(fs::is_empty(dir_)) << c.what << ": nothing is left of the download";
  }
}

TEST_F(GdtfOnline, RedirectsKeepTheirCookiesAndStopAfterTen) {
  start([](const FakeRequest& request) {
    // The cookie comes with the redirect itself and not with the final reply, so it is lost if the
    // client reads cookies only from the last reply.
    if (request.target == kLogin)
      return FakeReply{302, {{"Location", "/welcome"}, {"Set-Cookie", "session=alice; Path=/"}}, ""};
    if (request.target == "/welcome") return jsonReply(200, R"({"result":true})");
    if (request.header("Cookie") != std::vector<std::string>{"session=alice"}) return FakeReply{401, {}, ""};
    // The list redirects to itself without end. Reaching this line also proves that the cookie
    // from the login's redirect was kept, as the line above would otherwise answer 401.
    return FakeReply{302, {{"Location", kList}}, ""};
  });
  EXPECT_EQ(shown(login("alice", "secret")), R"({"result":true})");
  EXPECT_EQ(shown(call("gdtf_get_list")),
            "rejected: Get list request failed: error following redirect for url (" + url(kList) + "): too many redirects");
  // The two login requests are the POST and the GET for /welcome. The list adds 1 + 10 = 11, and
  // its eleventh redirect is refused instead of followed.
  EXPECT_EQ(share_->requests().size(), 2u + 11u) << "the first list request and its 10 redirects";
}

// A redirect that leaves the service's origin is refused before it is followed, so the
// password in a login's body, and the session's cookies, go nowhere else.
TEST_F(GdtfOnline, ARedirectOffTheServiceOriginStopsEveryCommandBeforeItSendsMore) {
  // A second service on another port, there only to show at the end that no request reached it.
  FakeGdtfShare elsewhere([](const FakeRequest&) { return jsonReply(200, R"({"result":true})"); });
  const std::string otherPort = elsewhere.baseUrl().substr(std::string("http://127.0.0.1").size());
  // Each differs from the service in one way or more: another port on the same host, the name
  // localhost in place of the number, an address without a scheme, and another scheme altogether.
  const std::string locations[] = {elsewhere.baseUrl() + "/steal", "http://localhost" + otherPort + "/steal",
                                   "//localhost" + otherPort + "/steal", "file:///etc/passwd"};
  // The list also holds statuses that are not followed within the origin, such as 300 and 304.
  // With a Location that leads away, they are refused like the others.
  const int statuses[] = {300, 301, 302, 303, 304, 305, 306, 307, 308, 399};
  const std::string commands[] = {"gdtf_login", "test_gdtf_connection", "gdtf_get_list", "gdtf_download_file"};
  const std::map<std::string, std::string> failures = {{"gdtf_login", "Login request failed: "},
                                                       {"test_gdtf_connection", "Request failed: "},
                                                       {"gdtf_get_list", "Get list request failed: "},
                                                       {"gdtf_download_file", "Download request failed: "}};
  int status = 0;
  std::string location;
  start([&](const FakeRequest&) {
    // The body is a valid list, so a list command that ignored the Location would succeed and be
    // noticed. The captured status and location are set by the loops below.
    return FakeReply{status, {{"Location", location}, {"Set-Cookie", "session=alice; Path=/"}}, kListBody};
  });
  for (const auto& to : locations) {
    location = to;
    for (int code : statuses) {
      status = code;
      for (const auto& command : commands) {
        const std::size_t before = share_->requests().size();
        // The address in parentheses is the one the command asked for, while the end of the
        // message repeats the Location exactly as it was sent, even "//localhost..." without a
        // scheme.
        EXPECT_EQ(shown(run(command)), "rejected: " + failures.at(command) + "error following redirect for url (" +
                                           urlOf(command) + "): redirected away from the service to " + to)
            << command << " " << code << " " << to;
        // Exactly one more request: the command's own, with no retry and no second hop to the
        // service.
        EXPECT_EQ(share_->requests().size(), before + 1) << command << " " << code << " " << to;
      }
      // Empties the session before the next status, so that cookies from these replies cannot
      // affect later commands.
      EXPECT_EQ(shown(call("gdtf_logout")), "null");
    }
  }
  // Covers all 4 * 10 * 4 = 160 commands above, including those whose request carried a password.
  EXPECT_EQ(elsewhere.requests().size(), 0u);
  EXPECT_TRUE(fs::is_empty(dir_));
}

// Within the service's origin the five redirect statuses are followed; 301, 302 and 303 ask
// again without a body, 307 and 308 repeat the request, which a POST may only do where it
// was sent first. Other statuses are final replies.
TEST_F(GdtfOnline, FollowsRedirectsWithinTheServiceOrigin) {
  struct Case {
    const char* what;
    const char* command;
    int status;
    std::string location;
    std::string expected;  // "{url}" stands for the address of the command
    std::vector<std::string> requests;  // method and target of each request after the first
  };
  // Tells the handler which case is running. It is null until the loop sets it, so no command may
  // run before then.
  const Case* current = nullptr;
  start([&](const FakeRequest& request) {
    if (request.target == "/moved/login") return jsonReply(200, R"({"result":true,"notice":"moved"})");
    if (request.target == "/moved/list") return jsonReply(200, kListBody);
    // A cookie means that the login has come back after its redirect to itself. Without this
    // answer the handler would redirect it over and over until the limit.
    if (!request.header("Cookie").empty()) return jsonReply(200, R"({"result":true,"notice":"again"})");
    FakeReply reply = jsonReply(current->status, kListBody);
    reply.headers.emplace_back("Location", current->location);
    // A service that checks for cookies sends the login back to where it came from.
    if (current->location == kLogin) reply.headers.emplace_back("Set-Cookie", "checked=1; Path=/");
    return reply;
  });
  const std::string port = share_->baseUrl().substr(std::string("http://127.0.0.1").size());
  const std::string moved = R"({"result":true,"notice":"moved"})";
  std::vector<Case> cases;
  for (int status : {301, 302, 303, 307, 308})
    cases.push_back({"list", "gdtf_get_list", status, "/moved/list", kListAnswer, {"GET /moved/list"}});
  // These replies carry the list in their own body, so the command answers from it and asks
  // nothing further, although a Location is present.
  for (int status : {300, 305, 306, 399})
    cases.push_back({"list, not a redirect status", "gdtf_get_list", status, "/moved/list", kListAnswer, {}});
  // The scheme in capitals still names the same origin, so comparing the addresses as plain text
  // would refuse this redirect wrongly.
  cases.push_back({"list, the address in capitals", "gdtf_get_list", 302, "HTTP://127.0.0.1" + port + "/moved/list",
                   kListAnswer, {"GET /moved/list"}});
  // The login turns into a GET without its body, so the password is not sent a second time.
  for (int status : {301, 302, 303})
    cases.push_back({"login asked again", "gdtf_login", status, "/moved/login", moved, {"GET /moved/login"}});
  // Staying within the origin is not enough here: repeating the POST would carry the password to
  // another path, so the command is rejected after its first request.
  for (int status : {307, 308})
    cases.push_back({"login repeated elsewhere", "gdtf_login", status, "/moved/login",
                     "rejected: Login request failed: error following redirect for url ({url}): the request's body "
                     "would be sent on to " + url("/moved/login"),
                     {}});
  // Last, as it leaves its cookie in the session.
  cases.push_back({"login repeated where it was sent", "gdtf_login", 307, kLogin, R"({"result":true,"notice":"again"})",
                   {std::string("POST ") + kLogin}});
  for (const auto& c : cases) {
    current = &c;
    const std::size_t before = share_->requests().size();
    EXPECT_EQ(shown(run(c.command)), withUrl(c.expected, urlOf(c.command))) << c.what << " " << c.status;
    const auto requests = share_->requests();
    std::vector<std::string> followed;
    // The request at index before is the command's own, so what it was led on to begins one later.
    for (std::size_t at = before + 1; at < requests.size(); ++at)
      followed.push_back(requests[at].method + " " + requests[at].target);
    EXPECT_EQ(followed, c.requests) << c.what << " " << c.status;
    // Without a followed request, back() would be the command's first request, and the checks
    // below would compare it with itself or with an empty body.
    if (followed.empty()) continue;
    const auto& last = requests.back();
    const bool repeated = c.status == 307 || c.status == 308;
    // After 307 or 308 the body equals that of the first request, which for a list is empty; after
    // 301, 302 or 303 it must be gone.
    EXPECT_EQ(last.body, repeated ? requests[before].body : "") << c.what << " " << c.status;
    // Only a repeated login still has a Content-Type, since a list never had a body to describe.
    // The std::string makes this a comparison of text and not of pointers.
    EXPECT_EQ(last.header("Content-Type").empty(), !repeated || c.command == std::string("gdtf_get_list"))
        << c.what << " " << c.status;
  }
}

TEST_F(GdtfOnline, RefusesAnUntrustedCertificate) {
  testing::FakeTlsPeer peer;
  // The session is made directly, without start, so share_ stays null and url, urlOf and run's
  // download address must not be used in this test.
  session_ = std::make_shared<GdtfSession>(peer.baseUrl());
  const std::string expected = "error sending request for url (" + peer.baseUrl() + kLogin + "): SSL certificate problem";
  // Both commands run while the array is being filled, in the order written. Neither gets as far
  // as an HTTP reply, so both fail with the message for a request that could not be sent.
  const std::pair<Answer, std::string> cases[] = {
      {login("alice", "secret"), "rejected: Login request failed: " + expected},
      {testConnection("alice", "secret"), "rejected: Request failed: " + expected},
  };
  for (const auto& [answer, prefix] : cases) EXPECT_EQ(shown(answer).substr(0, prefix.size()), prefix);
}

TEST_F(GdtfOnline, WritesTheDownloadWithoutFollowingLinks) {
  start([](const FakeRequest&) { return FakeReply{200, {}, kFixtureBytes}; });
  const auto working = fs::current_path();
  // The default file name is relative, so the working folder has to be the temporary one for the
  // first case. It belongs to the whole process and is put back at the end.
  fs::current_path(dir_);
  std::ofstream(dir_ / "victim.txt") << "keep";
  // The link points to a file that exists, so writing through it would succeed and destroy the
  // text of victim.txt.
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
    // An empty path marks the cases in which nothing may be written.
    if (!c.written.empty()) {
      EXPECT_EQ(readAll(c.written), kFixtureBytes) << c.what;
    }
  }
  // Together with the next line this rules out both wrong outcomes: the target was not written
  // through the link, and the link was not replaced by a regular file.
  EXPECT_EQ(readAll(dir_ / "victim.txt"), "keep");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.gdtf"));
  // The checks above are EXPECTs, which carry on after a failure, so this line is still reached
  // when one of them fails.
  fs::current_path(working);
}

TEST_F(GdtfOnline, StalledRequestsTimeOutAndFreeTheLock) {
  const std::string stalledDownload = "/apis/public/downloadFile.php?rid=7";
  start(
      [&](const FakeRequest& request) {
        if (request.target == kList) return jsonReply(200, kListBody);
        // By default a request goes silent before any status is sent, so the client fails while
        // waiting for the reply.
        FakeReply reply{200, {}, kFixtureBytes, FakeReply::Cut::BeforeStatus, true};
        // This download gets its status and part of its body first, and the failure is then
        // reported as one of reading the body.
        if (request.target == stalledDownload) reply.cut = FakeReply::Cut::InBody;
        return reply;
      },
      GdtfLimits{{2000, 1}});

  struct Case {
    const char* what;
    std::function<Answer()> run;
    std::string expected;
  };
  const auto target = (dir_ / "slow.gdtf").string();
  // Only the text up to the opening parenthesis is compared; the details inside it are left open.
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
    // The list uses the same session, so it could not be answered if the timed-out command still
    // held the lock.
    EXPECT_EQ(shown(call("gdtf_get_list")), kListAnswer) << c.what;
  }
  // The second case had already received part of the file, and none of it may appear under the
  // target name.
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(GdtfOnline, ASlowTransferThatStillMovesGoesOn) {
  // Each pause of 400 ms is far below the limit of 2 seconds, while the whole takes about 8 * 0.4
  // = 3.2 seconds. A limit on the total time would fail this test, a limit on stillness does not.
  start([](const FakeRequest&) { return FakeReply{200, {}, kFixtureBytes, FakeReply::Cut::None, false, 400ms}; },
        GdtfLimits{{2000, 2}});
  // Eight pieces over more than three seconds: longer than the stall limit, yet never still for it.
  const auto target = (dir_ / "slow.gdtf").string();
  EXPECT_EQ(shown(download(8, target)), R"({"result":true,"filePath":")" + target + R"("})");
  EXPECT_EQ(readAll(target), kFixtureBytes);
}

TEST_F(GdtfOnline, AStalledExchangeMakesTheOthersWaitTheirTurn) {
  start([](const FakeRequest& request) {
    if (request.target == kList) return jsonReply(200, kListBody);
    if (request.target == kLogin) return jsonReply(200, R"({"result":true})");
    // The reply is held back, not cut: after releaseStalls it is sent whole, so the download still
    // succeeds.
    return FakeReply{200, {}, kFixtureBytes, FakeReply::Cut::None, true};
  });
  const auto target = (dir_ / "queued.gdtf").string();
  Answer downloaded = Answer::null(), listed = Answer::null();
  std::thread downloading([&] { downloaded = download(5, target); });
  // Makes sure that the download already has the session before the list asks for it; otherwise
  // the two could run in either order.
  share_->waitForStalls(1);
  std::thread listing([&] { listed = call("gdtf_get_list"); });

  // Has to finish while the download is still stalled. If the connection test waited for the
  // session, it would wait for the release that comes only in the next statement.
  EXPECT_EQ(shown(testConnection("alice", "secret")), R"({"result":true})");
  share_->releaseStalls();
  // Both threads write into local variables, which may be read only after the joins.
  downloading.join();
  listing.join();

  EXPECT_EQ(shown(downloaded), R"({"result":true,"filePath":")" + target + R"("})");
  EXPECT_EQ(shown(listed), kListAnswer);
  auto requests = share_->requests();
  ASSERT_EQ(requests.size(), 3u);
  // The login arrived second although the list was started before it, because the list was still
  // waiting for the session.
  EXPECT_EQ(requests[1].target, kLogin);
  EXPECT_TRUE(requests[1].arrivedDuringStall) << "the connection test runs beside the stalled download";
  EXPECT_EQ(requests[2].target, kList);
  EXPECT_FALSE(requests[2].arrivedDuringStall) << "the list waits until the download has answered";
}

// A reply that sends one byte every 0.8 s moves too fast for the stall rule, yet each command
// ends at its deadline, and the command waiting for the session runs right after it.
TEST_F(GdtfOnline, ARequestEndsAtItsDeadlineAndTheNextCommandRunsRightAfter) {
  GdtfLimits limits;
  // Far longer than both deadlines, so the stall rule cannot be what ends a request in this test.
  limits.http.lowSpeedSeconds = 600;
  limits.exchangeDeadline = 2s;
  limits.downloadDeadline = 3s;
  std::string slowTarget;
  start(
      [&](const FakeRequest& request) {
        FakeReply reply = request.target == kList ? jsonReply(200, kListBody)
                          : request.target == kLogin ? jsonReply(200, R"({"result":true})")
                                                     : FakeReply{200, {}, kFixtureBytes};
        // Only the target of the current case is slowed down; the command that follows gets its
        // reply at full speed. The loop sets slowTarget before each pair of commands.
        if (request.target == slowTarget) {
          reply.trickle = 800ms;
          reply.tricklePiece = 1;
        }
        return reply;
      },
      limits);
  const auto target = (dir_ / "f.gdtf").string();
  const std::string silent = "the service did not answer (";
  struct Case {
    const char* slow;
    std::string expected;
    const char* next;
    std::string nextAnswer;
  };
  const Case cases[] = {
      {"gdtf_login", "rejected: Failed to parse login response: error reading response body for url (" + url(kLogin) +
                         "): " + silent,
       "gdtf_get_list", kListAnswer},
      {"gdtf_get_list", "rejected: Failed to parse list response: error reading response body for url (" + url(kList) +
                            "): " + silent,
       "gdtf_download_file", R"({"result":true,"filePath":")" + target + R"("})"},
      {"gdtf_download_file", "rejected: Failed to download file: error reading response body for url (" +
                                 urlOf("gdtf_download_file") + "): " + silent,
       "gdtf_get_list", kListAnswer},
  };
  for (const auto& c : cases) {
    // Cuts off the scheme, host and port, because the handler sees only path and query, as in
    // "/apis/public/downloadFile.php?rid=9".
    slowTarget = urlOf(c.slow).substr(share_->baseUrl().size());
    const auto started = std::chrono::steady_clock::now();
    const std::size_t before = share_->requests().size();
    Answer slow = Answer::null(), next = Answer::null();
    std::thread slowly([&] { slow = run(c.slow); });
    // The second command may start only when the first has reached the service, and so holds the
    // session; otherwise it could slip in ahead and prove nothing.
    share_->waitForRequests(before + 1);
    std::thread waiting([&] { next = run(c.next); });
    slowly.join();
    waiting.join();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(shown(slow).substr(0, c.expected.size()), c.expected) << c.slow;
    EXPECT_EQ(shown(next), c.nextAnswer) << c.slow;
    // Its whole reply would take minutes; both commands are done well before.
    EXPECT_LT(took, 30s) << c.slow;
    // The list case is followed by a download that writes this file. In the other cases there is
    // nothing to remove, and remove then just returns false.
    fs::remove(target);
  }
}

// The process's memory in kB, as /proc/self/status gives it ("VmRSS", "VmHWM").
long memoryKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The colon keeps a longer key with the same beginning from matching. stol skips the blanks
    // after it and stops at the unit, so "VmRSS:   1234 kB" gives 1234.
    if (line.starts_with(key + ":")) return std::stol(line.substr(key.size() + 1));
  }
  ADD_FAILURE() << "no " << key << " in /proc/self/status";
  return 0;
}

// A 2 GiB answer stops at the limit, whether its size is told first or shows as it comes,
// without the process holding it, and the file that was there stays as it was.
TEST_F(GdtfOnline, ADownloadStopsAtItsSizeLimitAndLeavesNothingBehind) {
  bool sendsLength = true;
  start([&](const FakeRequest&) {
    FakeReply reply{200, {{"Content-Type", "application/octet-stream"}}, ""};
    // Shifted as a 64-bit number, because 2 << 30 is 2147483648, one more than a 32-bit int can
    // hold.
    reply.generatedBytes = std::uint64_t{2} << 30;
    // Without a length in the headers the client cannot refuse the file in advance and has to
    // count the bytes as they arrive.
    reply.sendsLength = sendsLength;
    return reply;
  });
  const auto target = dir_ / "f.gdtf";
  std::ofstream(target) << "the file of an earlier download";
  for (bool told : {true, false}) {
    sendsLength = told;
    // Resets the peak to what is in use now.
    std::ofstream("/proc/self/clear_refs") << "5";
    // Read after the peak has been reset, so the difference below is what this one download added.
    const long before = memoryKb("VmRSS");
    EXPECT_EQ(shown(download(9, target.string())), R"({"result":false,"error":"the file is larger than 256 MiB"})")
        << told;
    // The bound of 100 MiB lies well below the file limit of 256 MiB, so the bytes accepted before
    // the stop may not be gathered in memory either. The fake service runs in the same process,
    // and its memory counts too.
    EXPECT_LT(memoryKb("VmHWM") - before, 100 * 1024) << told;
    EXPECT_EQ(readAll(target), "the file of an earlier download") << told;
    // One entry, the earlier file itself: a partial download under a temporary name would make it
    // two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << told;
  }
}

TEST_F(GdtfOnline, TheListAndTheServicesRepliesHaveLimitsOfTheirOwn) {
  GdtfLimits limits;
  // The three limits differ on purpose, so the number in each message shows which one was applied.
  limits.replyBytes = 40;
  limits.listBytes = 100;
  limits.fileBytes = 1000;
  const std::string quota = R"({"error":"Quota atteint pour aujourd'hui, revenez demain"})";
  std::string body;
  start([&](const FakeRequest& request) {
    // The quota text goes out as JSON even for a download, which makes the command read it as an
    // error reply under the limit of 40 bytes and not as a file under that of 1000.
    if (request.target.starts_with("/apis/public/downloadFile") && body != quota)
      return FakeReply{200, {{"Content-Type", "application/octet-stream"}}, body};
    return jsonReply(200, body);
  }, limits);
  struct Case {
    const char* command;
    std::string body;
    std::string expected;
  };
  const std::string larger = "error reading response body for url ({url}): the reply is larger than ";
  // The login reply has 55 bytes, the é counting as two, and the quota text 58. Both exceed 40 but
  // would pass the list's limit of 100. The plain fixture file exceeds both smaller limits and is
  // accepted, so only the limit of 1000 applies to it. A file that is too large is an answer with
  // result false, while a reply that is too large rejects the command.
  const Case cases[] = {
      {"gdtf_get_list", kListBody, "rejected: Failed to parse list response: " + larger + "100 bytes"},
      {"gdtf_login", R"({"result":true,"notice":"Bienvenue, et bonne journée"})",
       "rejected: Failed to parse login response: " + larger + "40 bytes"},
      {"gdtf_download_file", quota, "rejected: Failed to parse error response: " + larger + "40 bytes"},
      {"gdtf_download_file", kFixtureBytes + std::string(1000, '\0'), R"({"result":false,"error":"the file is larger than 1000 bytes"})"},
      {"gdtf_download_file", kFixtureBytes, R"({"result":true,"filePath":")" + (dir_ / "f.gdtf").string() + R"("})"},
  };
  for (const auto& c : cases) {
    body = c.body;
    EXPECT_EQ(shown(run(c.command)), withUrl(c.expected, urlOf(c.command))) << c.command << " " << c.body.size();
  }
}

}  // namespace
}  // namespace kalverin
