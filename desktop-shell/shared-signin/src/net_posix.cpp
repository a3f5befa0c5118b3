/*
 * Sends the JSON requests through libcurl, one new easy handle per request. While
 * curl_easy_perform runs, its callbacks record status, body and times in a Transfer on post_json's
 * stack and stop the transfer by their return value. The outcome is therefore judged from the
 * Transfer first and from libcurl's result code second.
 */
#include "tivar/signin/net.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <mutex>

#include "desktop-shell/shared-signin/src/request_body.hpp"
#include "tivar/config.hpp"

namespace tivar::signin {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Global set-up runs once per process even with several threads calling, and its result stays:
// after a failure every later request reports unavailable.
bool curl_ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

// One transfer's progress against its two deadlines.
struct Transfer {
  long timeout_ms = 0;
  Clock::time_point started;
  // Set with headers_done; the body's deadline counts from here.
  Clock::time_point headers_at;
  bool headers_done = false;
  bool read_body = true;
  long status = 0;
  std::string body;
  bool too_long = false;
};

// Called once per header line. "HTTP/1.1 200 OK" has its first space at index 8, so the three
// characters from index 9 give 200; a non-digit or a short line leaves 0. Each status line starts
// afresh, so a 100 followed by a 200 ends as 200. The blank line closes the headers, and returning
// 0 there makes libcurl stop before the body.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.substr(0, 5) == "HTTP/") {
    auto space = line.find(' ');
    t->status = 0;
    if (space != std::string_view::npos && line.size() >= space + 4) {
      for (char c : line.substr(space + 1, 3)) {
        if (c < '0' || c > '9') { t->status = 0; break; }
        t->status = t->status * 10 + (c - '0');
      }
    }
  } else if (line == "\r\n" || line == "\n") {
    if (t->status >= 100 && t->status < 200) return size * count;  // interim reply, more follows
    t->headers_done = true;
    t->headers_at = Clock::now();
    // Only a 2xx body is ever read.
    if (!t->read_body || t->status < 200 || t->status > 299) return 0;
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // Tested before appending, so body never grows past kMaxReplyBody; returning 0 aborts the
  // transfer.
  if (t->body.size() + size * count > kMaxReplyBody) {
    t->too_long = true;
    return 0;
  }
  t->body.append(data, size * count);
  return size * count;
}

// A nonzero return aborts. With a limit of 8000 ms and headers complete after 7900 ms, the body
// may still take until 15900 ms.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  auto limit = std::chrono::milliseconds(t->timeout_ms);
  auto now = Clock::now();
  if (!t->headers_done) return now - t->started >= limit ? 1 : 0;
  return now - t->headers_at >= limit ? 1 : 0;
}

// Used by the probe and by each request, so a client that passed the probe is set up the same way
// later. A zero connect time-out or an empty agent leaves libcurl's default.
bool configure(CURL* easy, const HttpClient& client) {
  bool ok = curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  if (client.connect_timeout_ms > 0) {
    ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, client.connect_timeout_ms) == CURLE_OK;
  }
  if (!client.user_agent.empty()) {
    ok = ok && curl_easy_setopt(easy, CURLOPT_USERAGENT, client.user_agent.c_str()) == CURLE_OK;
  }
  return ok;
}

}  // namespace

// Tries the full settings on a throwaway handle, then falls back to a client without connect
// time-out or agent. If not even a bare handle can be made, the process ends.
HttpClient http_client() {
  HttpClient configured{4000, 8000, kUserAgent};
  if (curl_ready()) {
    if (CURL* probe = curl_easy_init()) {
      bool ok = configure(probe, configured);
      curl_easy_cleanup(probe);
      if (ok) return configured;
    }
    HttpClient fallback{0, 30000, {}};
    if (CURL* probe = curl_easy_init()) {
      curl_easy_cleanup(probe);
      return fallback;
    }
  }
  std::fputs("fatal: the shared sign-in cannot build its HTTPS client\n", stderr);
  std::abort();
}

Result<HttpReply, NetErrorKind> post_json(const HttpClient& client, std::string_view path, const json& body,
                                          const std::string* bearer, bool read_body) {
  if (bearer && !is_header_value("Bearer " + *bearer)) return err(NetErrorKind::unavailable);
  std::optional<std::string> payload = request_body(body);
  if (!payload || !curl_ready()) return err(NetErrorKind::unavailable);
  CURL* easy = curl_easy_init();
  if (!easy) return err(NetErrorKind::unavailable);

  std::string url = std::string(config::kAppOrigin) + std::string(path);
  Transfer t;
  t.timeout_ms = client.request_timeout_ms;
  t.read_body = read_body;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  // An empty Expect removes the header libcurl may add itself, which would hold the body back for
  // a 100 reply.
  headers = curl_slist_append(headers, "Expect:");

  bool ok = configure(easy, client);
  ok = ok && curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
  // HTTP/1.1: no header-compression table ever holds the bearer token.
  ok = ok && curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK;
  // libcurl keeps this pointer without copying the text, so payload must outlive
  // curl_easy_perform.
  ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDS, payload->c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload->size())) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
  // Keeps a proxy's CONNECT reply away from on_header, which would otherwise take its status and
  // blank line for the platform's.
  ok = ok && curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t) == CURLE_OK;
  // libcurl calls the progress function only with NOPROGRESS off; without this line neither
  // deadline would be kept.
  ok = ok && curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t) == CURLE_OK;
  // A backstop behind the two deadlines that the progress callback keeps.
  ok = ok && curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 2 * client.request_timeout_ms + 2000) == CURLE_OK;
  if (bearer) {
    // As a credential rather than a plain header: libcurl keeps it out of its trace output
    // and does not pass it on to another host.
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BEARER)) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_XOAUTH2_BEARER, bearer->c_str()) == CURLE_OK;
  }

  CURLcode done = CURLE_FAILED_INIT;
  if (ok) {
    t.started = Clock::now();
    done = curl_easy_perform(easy);
  }
  // The handle goes before the list, since it refers to the list until then.
  curl_easy_cleanup(easy);
  curl_slist_free_all(headers);

  // The result code cannot decide here: on_header stops a 401 on purpose, which libcurl reports as
  // an error although the status is good. Complete headers make a reply.
  if (!t.headers_done) return err(NetErrorKind::unavailable);
  HttpReply reply;
  reply.status = t.status;
  if (t.status >= 200 && t.status <= 299) {
    // A body cut off by a deadline, the size limit or the connection is marked incomplete, and
    // read_json then reports bad_reply.
    reply.body_complete = done == CURLE_OK && !t.too_long;
    reply.body = std::move(t.body);
  }
  return reply;
}

}  // namespace tivar::signin
