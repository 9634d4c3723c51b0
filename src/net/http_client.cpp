#include "net/http_client.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "net/curl_global.h"
#include "net/url_origin.h"

namespace kalverin {

namespace {

constexpr long kMaxRedirects = 10;

// What arrives with one reply of a transfer.
struct Reply {
  std::string body;
  long status = 0;
  bool headersDone = false;
  bool redirects = false;  // a Location header came with the reply
  std::optional<std::string> contentType;
};

// One transfer: the latest reply, and the redirect it was stopped at, if any.
struct Exchange {
  CURL* curl;
  UrlOrigin origin;  // of the request: redirects stay on it
  Reply reply;
  std::optional<std::string> refusedRedirect;
};

std::string_view trimmed(std::string_view text) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool namedCaseless(std::string_view header, std::string_view name) {
  return header.size() == name.size() && std::equal(header.begin(), header.end(), name.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// The statuses whose Location the transfer follows.
bool followedStatus(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// A redirect that would leave the request's origin: the transfer stops before following it,
// so neither the request's body nor its cookies go anywhere else.
bool leavesOrigin(Exchange& exchange, std::string_view location) {
  if (!followedStatus(exchange.reply.status)) return false;
  char* current = nullptr;
  curl_easy_getinfo(exchange.curl, CURLINFO_EFFECTIVE_URL, &current);
  const std::string target(trimmed(location));
  if (originOf(target, current ? current : "") == exchange.origin) return false;
  exchange.refusedRedirect = target;
  return true;
}

// False stops the transfer.
bool recordHeaderLine(Exchange& exchange, std::string_view line) {
  Reply& reply = exchange.reply;
  if (line.starts_with("HTTP/")) {
    reply = Reply{};
    auto space = line.find(' ');
    if (space != std::string_view::npos) reply.status = std::atol(std::string(line.substr(space + 1, 3)).c_str());
    return true;
  }
  if (trimmed(line).empty()) {
    reply.headersDone = true;
    return true;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return true;
  if (namedCaseless(line.substr(0, colon), "location")) {
    reply.redirects = true;
    return !leavesOrigin(exchange, line.substr(colon + 1));
  }
  if (namedCaseless(line.substr(0, colon), "content-type")) reply.contentType = std::string(trimmed(line.substr(colon + 1)));
  return true;
}

size_t onHeader(char* data, size_t size, size_t count, void* exchange) {
  return recordHeaderLine(*static_cast<Exchange*>(exchange), std::string_view(data, size * count)) ? size * count : 0;
}

size_t onBody(char* data, size_t size, size_t count, void* exchange) {
  static_cast<Exchange*>(exchange)->reply.body.append(data, size * count);
  return size * count;
}

// A reply counts as arrived once the headers of a final reply, not one that is followed further, are in.
bool replyArrived(const Reply& reply) {
  bool followed = reply.redirects && reply.status >= 300 && reply.status < 400;
  return reply.headersDone && reply.status >= 200 && !followed;
}

// What went wrong, in words: a service that stopped sending says so.
std::string causeOf(CURLcode code, const char* errorText) {
  const std::string detail = errorText[0] ? errorText : curl_easy_strerror(code);
  if (code != CURLE_OPERATION_TIMEDOUT) return detail;
  return "the service did not answer (" + detail + ")";
}

std::string describe(const char* kind, const std::string& url, const std::string& cause) {
  return std::string(kind) + (url.empty() ? "" : " for url (" + url + ")") + ": " + cause;
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  void add(const char* header) { list = curl_slist_append(list, header); }
};

}  // namespace

const std::string& HttpResponse::body() const {
  if (bodyError_) throw HttpError(*bodyError_);
  return body_;
}

std::string HttpResponse::decodeError(const std::string& cause) const {
  return describe("error decoding response body", url, cause);
}

HttpClient::HttpClient(HttpLimits limits, std::shared_ptr<CookieStore> cookies)
    : limits_(limits), cookies_(std::move(cookies)), handle_(nullptr, curl_easy_cleanup) {
  if (ensureCurlGlobal()) handle_.reset(curl_easy_init());
  if (!handle_) throw HttpError("builder error: libcurl could not create a transfer");
  if (!cookies_) return;
  try {
    cookies_->attach(handle_.get());
  } catch (const std::exception& e) {
    throw HttpError(std::string("builder error: ") + e.what());
  }
}

HttpResponse HttpClient::get(const std::string& url) { return perform(url, nullptr); }

HttpResponse HttpClient::postJson(const std::string& url, const std::string& body) { return perform(url, &body); }

HttpResponse HttpClient::perform(const std::string& url, const std::string* jsonBody) {
  CURL* curl = handle_.get();
  char errorText[CURL_ERROR_SIZE] = "";
  auto origin = originOf(url);
  if (!origin) throw HttpError(describe("builder error", url, "not a URL"));
  Exchange exchange{curl, std::move(*origin), {}, {}};
  HeaderList headers;
  headers.add("Accept: */*");
  // Keeps redirects and the first request on https when the address starts there.
  const char* protocols = url.starts_with("https:") ? "https" : "http,https";

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits_.lowSpeedSeconds);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
  if (jsonBody) {
    headers.add("Content-Type: application/json");
    headers.add("Expect:");
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, jsonBody->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(jsonBody->size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);

  CURLcode code = curl_easy_perform(curl);
  char* effective = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);

  HttpResponse response;
  response.url = effective ? effective : url;
  if (exchange.refusedRedirect)
    throw HttpError(describe("error following redirect", response.url,
                             "redirected away from the service to " + *exchange.refusedRedirect));
  const std::string cause = causeOf(code, errorText);
  Reply& reply = exchange.reply;
  if (code != CURLE_OK && !replyArrived(reply)) throw HttpError(describe("error sending request", response.url, cause));
  response.status = reply.status;
  response.contentType = std::move(reply.contentType);
  response.body_ = std::move(reply.body);
  if (code != CURLE_OK) response.bodyError_ = describe("error reading response body", response.url, cause);
  return response;
}

}  // namespace kalverin
