/*
 * Sends a GET or a JSON POST through one reused libcurl handle and follows redirects in its own
 * loop, so that an address is checked before anything is sent to it. Each turn of the loop has a
 * fresh Hop, which onHeader and onBody fill while libcurl runs; returning 0 from either stops the
 * transfer. The end of a head decides between a redirect and a body route. The loop reads the Hop
 * before libcurl's code, since a deliberate stop also ends in an error code. The handle is shared
 * state, so a client serves one request at a time.
 */
#include "net/http_client.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "net/curl_global.h"
#include "net/url_origin.h"
#include "text/byte_size.h"

namespace kalverin {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxRedirects = 10;

// What arrives with one reply of a transfer.
struct Reply {
  HttpHead head;
  std::optional<std::string> location;
  bool headersDone = false;
  BodyRoute route;  // chosen once the head of a final reply is in
  // Counts the bytes given to a sink as well, and never exceeds the route's limit.
  std::uint64_t received = 0;
  std::string body;
  bool tooLarge = false;
};

// One transfer of a request, to one address: it ends in a final reply, or stops at a
// redirect before anything more is sent or read.
struct Hop {
  // Refers to the loop's own address, which must not change while this hop is still being read.
  const std::string& url;
  const UrlOrigin& origin;  // of the request: redirects stay on it
  const RequestBounds& bounds;
  Reply reply;
  std::optional<std::string> redirect;         // the address a followed redirect leads to
  std::optional<std::string> refusedRedirect;  // a Location off the origin, as sent
};

std::string_view trimmed(std::string_view text) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Only the header's side is lowered, so `name` must be given in lower case.
bool namedCaseless(std::string_view header, std::string_view name) {
  return header.size() == name.size() && std::equal(header.begin(), header.end(), name.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// The redirect statuses that are followed; any other status is a final reply.
bool followedStatus(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// False stops the transfer: at a redirect, which is followed or refused without reading its
// body, and at a body that is known to be too large.
bool headersEnded(Hop& hop) {
  Reply& reply = hop.reply;
  reply.headersDone = true;
  const long status = reply.head.status;
  if (status < 200) return true;  // an interim reply: the final one follows
  // The origin test covers any 3xx with a Location, even a status that is not followed. A relative
  // Location is resolved against this hop's address, not the first one.
  if (status >= 300 && status < 400 && reply.location) {
    auto target = resolvedUrl(*reply.location, hop.url);
    if (!target || originOf(*target) != hop.origin) {
      hop.refusedRedirect = *reply.location;
      return false;
    }
    if (followedStatus(status)) {
      hop.redirect = std::move(*target);
      return false;
    }
  }
  // Until this point the limit is 0. Interim replies and followed redirects return earlier, so
  // they get no route.
  reply.route = hop.bounds.route(reply.head);
  // With a limit of 1000, an announced length of 1001 stops before the body and 1000 passes.
  // Without a usable length, onBody finds the excess.
  reply.tooLarge = reply.head.contentLength && *reply.head.contentLength > reply.route.limit;
  return !reply.tooLarge;
}

std::optional<std::uint64_t> decimal(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits: "12, 12" gives no length instead of 12.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// False stops the transfer.
bool recordHeaderLine(Hop& hop, std::string_view line) {
  Reply& reply = hop.reply;
  if (line.starts_with("HTTP/")) {
    // A transfer can bring several heads, such as 100 and then 200; starting over keeps the
    // headers of one out of the next.
    reply = Reply{};
    auto space = line.find(' ');
    // In "HTTP/1.1 200 OK" the space is at 8, so the three characters from 9 give 200. Without a
    // space the status stays 0, which later counts as no reply.
    if (space != std::string_view::npos) reply.head.status = std::atol(std::string(line.substr(space + 1, 3)).c_str());
    return true;
  }
  // The line that ends a head holds only its line break, so trimming leaves it empty.
  if (trimmed(line).empty()) return headersEnded(hop);
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return true;
  const auto name = line.substr(0, colon);
  const auto value = trimmed(line.substr(colon + 1));
  // The first Location that is not empty wins, while a repeated Content-Type or Content-Length
  // replaces the earlier one.
  if (namedCaseless(name, "location") && !reply.location && !value.empty()) reply.location = std::string(value);
  if (namedCaseless(name, "content-type")) reply.head.contentType = std::string(value);
  if (namedCaseless(name, "content-length")) reply.head.contentLength = decimal(value);
  return true;
}

size_t onHeader(char* data, size_t size, size_t count, void* hop) {
  // libcurl takes any count other than the one it passed as an order to abort.
  return recordHeaderLine(*static_cast<Hop*>(hop), std::string_view(data, size * count)) ? size * count : 0;
}

size_t onBody(char* data, size_t size, size_t count, void* hop) {
  Reply& reply = static_cast<Hop*>(hop)->reply;
  const std::string_view bytes(data, size * count);
  // Subtracting cannot wrap, because `received` stays within the limit, whereas adding the sizes
  // could overflow. With a limit of 10 and 8 received, a piece of 3 is refused whole.
  if (bytes.size() > reply.route.limit - reply.received) {
    reply.tooLarge = true;
    return 0;
  }
  reply.received += bytes.size();
  // A sink that refuses leaves `tooLarge` false, so the loop reports it as a broken body with
  // libcurl's own cause.
  if (reply.route.sink) return reply.route.sink->write(bytes) ? bytes.size() : 0;
  reply.body.append(bytes);
  return bytes.size();
}

std::string noAnswer(const std::string& detail) { return "the service did not answer (" + detail + ")"; }

// What went wrong, in words: a service that stopped sending says so.
std::string causeOf(CURLcode code, const char* errorText) {
  // The buffer stays empty when libcurl has no details, and the general text for the code stands
  // in.
  const std::string detail = errorText[0] ? errorText : curl_easy_strerror(code);
  return code == CURLE_OPERATION_TIMEDOUT ? noAnswer(detail) : detail;
}

std::string describe(const char* kind, const std::string& url, const std::string& cause) {
  return std::string(kind) + (url.empty() ? "" : " for url (" + url + ")") + ": " + cause;
}

Failure fault(const char* kind, const std::string& url, const std::string& cause) {
  return Failure{describe(kind, url, cause)};
}

// libcurl keeps only a pointer to the list, so this object must live until the transfer has ended.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  void add(const char* header) { list = curl_slist_append(list, header); }
};

}  // namespace

RequestBounds RequestBounds::inMemory(std::chrono::milliseconds deadline, std::uint64_t limit) {
  return {deadline, [limit](const HttpHead&) { return BodyRoute{nullptr, limit}; }};
}

Result<void> HttpResponse::checkBody() const {
  if (bodyError_) return Failure{*bodyError_};
  return {};
}

// The view points into this response and is valid only as long as the response is neither changed
// nor destroyed.
Result<std::string_view> HttpResponse::body() const {
  if (auto checked = checkBody(); !checked) return checked.failure();
  return std::string_view(body_);
}

std::string HttpResponse::decodeError(const std::string& cause) const {
  return describe("error decoding response body", url, cause);
}

HttpClient::HttpClient(std::shared_ptr<CookieStore> cookies)
    : cookies_(std::move(cookies)), handle_(nullptr, curl_easy_cleanup) {
  // On failure the handle stays null, which `open` turns into a Failure.
  if (ensureCurlGlobal()) handle_.reset(curl_easy_init());
}

Result<HttpClient> HttpClient::open(HttpLimits limits, std::shared_ptr<CookieStore> cookies) {
  HttpClient client(std::move(cookies));
  if (!client.handle_) return Failure{"builder error: libcurl could not create a transfer"};
  CURL* curl = client.handle_.get();
  // Keeps libcurl from using signals for its time-outs, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
  // These options stay on the handle for all its requests. The callbacks are free functions and
  // get their Hop from `perform`, so the client can be moved.
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBody);
  if (client.cookies_)
    if (auto attached = client.cookies_->attach(curl); !attached)
      return Failure{"builder error: " + attached.failure().detail};
  return client;
}

Result<HttpResponse> HttpClient::get(const std::string& url, const RequestBounds& bounds) {
  return perform(url, nullptr, bounds);
}

Result<HttpResponse> HttpClient::postJson(const std::string& url, const std::string& body,
                                          const RequestBounds& bounds) {
  return perform(url, &body, bounds);
}

// Runs one transfer per address until a final reply or a fault. A fault before a complete final
// head is a Failure; one after it is kept in the response, so the caller still sees the status.
Result<HttpResponse> HttpClient::perform(const std::string& url, const std::string* jsonBody,
                                         const RequestBounds& bounds) {
  CURL* curl = handle_.get();
  auto origin = originOf(url);
  auto start = resolvedUrl(url);
  if (!origin || !start) return fault("builder error", url, "not a URL");
  // Every address it goes to is on the origin, so an https request stays on https.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  const auto deadline = Clock::now() + bounds.deadline;
  std::string address = url;
  const std::string* body = jsonBody;  // a POST until a redirect turns it into a GET

  for (int followed = 0;; ++followed) {
    // Each hop gets only what is left: of 5000 ms, 1200 ms spent leave 3800. Rounding up keeps a
    // remaining fraction at 1 ms, and zero must not reach libcurl, where it means no time-out.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      return fault("error sending request", address,
                   noAnswer("no answer within " + std::to_string(bounds.deadline.count()) + " ms"));
    Hop hop{address, *origin, bounds, {}, {}, {}};
    char errorText[CURL_ERROR_SIZE] = "";
    HeaderList headers;
    headers.add("Accept: */*");
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop);
    if (body) {
      headers.add("Content-Type: application/json");
      // A header without a value removes libcurl's own "Expect: 100-continue", so the body is sent
      // without waiting for an interim reply.
      headers.add("Expect:");
      // The body is not copied, so the caller's string must last through the transfer. The
      // explicit size lets it contain null bytes.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    } else {
      // Needed on a reused handle, which would otherwise repeat the POST of an earlier hop or
      // request.
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    const CURLcode code = curl_easy_perform(curl);
    // The buffer and the header list end with this turn while the handle lives on, so it must not
    // keep pointers to them.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);

    if (hop.refusedRedirect)
      return fault("error following redirect", address, "redirected away from the service to " + *hop.refusedRedirect);
    if (hop.redirect) {
      // `followed` starts at 0, so ten redirects are followed in eleven transfers and an eleventh
      // redirect fails.
      if (followed == kMaxRedirects) return fault("error following redirect", address, "too many redirects");
      const long status = hop.reply.head.status;
      // 307 and 308 repeat the request as it was; its body goes nowhere but where it was sent first.
      if ((status == 307 || status == 308) && body && *hop.redirect != *start)
        return fault("error following redirect", address, "the request's body would be sent on to " + *hop.redirect);
      // After 301, 302 or 303 the body is dropped for the rest of the chain, so a later 307
      // repeats a GET.
      if (status != 307 && status != 308) body = nullptr;
      address = std::move(*hop.redirect);
      continue;
    }

    Reply& reply = hop.reply;
    const std::string cause = causeOf(code, errorText);
    // An interim head also sets `headersDone`, so the status is tested too: a connection lost
    // after a 100 has brought no reply.
    const bool arrived = reply.headersDone && reply.head.status >= 200;
    if (code != CURLE_OK && !arrived) return fault("error sending request", address, cause);
    HttpResponse response;
    response.url = address;
    response.status = reply.head.status;
    response.contentType = std::move(reply.head.contentType);
    // May be only the part that arrived; `bodyError_` then keeps `body` from handing it out.
    response.body_ = std::move(reply.body);
    response.tooLarge_ = reply.tooLarge;
    // Tested before the code, because stopping at the limit makes libcurl report a write error
    // that would hide the real cause.
    if (reply.tooLarge)
      response.bodyError_ = describe("error reading response body", address,
                                     "the reply is larger than " + text::byteSizeText(reply.route.limit));
    else if (code != CURLE_OK)
      response.bodyError_ = describe("error reading response body", address, cause);
    return response;
  }
}

}  // namespace kalverin
