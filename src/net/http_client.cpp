#include "net/http_client.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "net/curl_global.h"

namespace kalverin {

namespace {

constexpr long kMaxRedirects = 10;

// What arrives during one transfer; headers are those of the latest reply.
struct Exchange {
  std::string body;
  long status = 0;
  bool headersDone = false;
  bool redirects = false;  // a Location header came with the reply
  std::optional<std::string> contentType;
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

void recordHeaderLine(Exchange& exchange, std::string_view line) {
  if (line.starts_with("HTTP/")) {
    exchange = Exchange{};
    auto space = line.find(' ');
    if (space != std::string_view::npos) exchange.status = std::atol(std::string(line.substr(space + 1, 3)).c_str());
    return;
  }
  if (trimmed(line).empty()) {
    exchange.headersDone = true;
    return;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  if (namedCaseless(line.substr(0, colon), "location")) exchange.redirects = true;
  if (!namedCaseless(line.substr(0, colon), "content-type")) return;
  exchange.contentType = std::string(trimmed(line.substr(colon + 1)));
}

size_t onHeader(char* data, size_t size, size_t count, void* exchange) {
  recordHeaderLine(*static_cast<Exchange*>(exchange), std::string_view(data, size * count));
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* exchange) {
  static_cast<Exchange*>(exchange)->body.append(data, size * count);
  return size * count;
}

// A reply counts as arrived once the headers of a final reply, not one that is followed further, are in.
bool replyArrived(const Exchange& exchange) {
  bool followed = exchange.redirects && exchange.status >= 300 && exchange.status < 400;
  return exchange.headersDone && exchange.status >= 200 && !followed;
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
  Exchange exchange;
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
  std::string cause = errorText[0] ? errorText : curl_easy_strerror(code);
  if (code != CURLE_OK && !replyArrived(exchange)) throw HttpError(describe("error sending request", response.url, cause));
  response.status = exchange.status;
  response.contentType = std::move(exchange.contentType);
  response.body_ = std::move(exchange.body);
  if (code != CURLE_OK) response.bodyError_ = describe("error reading response body", response.url, cause);
  return response;
}

}  // namespace kalverin
