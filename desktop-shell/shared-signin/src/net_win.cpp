// The requests through WinHTTP. WinHTTP's own time-outs count per operation; the two
// deadlines (status and headers within the request time-out of sending, the body within as
// much again of its first read) are kept by giving each blocking call only what is left.
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "desktop-shell/shared-signin/src/request_body.hpp"
#include "platform/wide_text.hpp"
#include "tivar/config.hpp"
#include "tivar/signin/net.hpp"

namespace tivar::signin {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Internet {
  HINTERNET h = nullptr;
  explicit Internet(HINTERNET handle) : h(handle) {}
  Internet(const Internet&) = delete;
  Internet& operator=(const Internet&) = delete;
  ~Internet() {
    if (h) WinHttpCloseHandle(h);
  }
};

HINTERNET open_session(const HttpClient& client) {
  std::wstring agent = platform::to_wide(client.user_agent);
  return WinHttpOpen(agent.empty() ? nullptr : agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
}

// What is left of a deadline, in the milliseconds WinHTTP takes (at least 1: 0 would mean
// no time-out at all).
int left_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 1 ? 1 : static_cast<int>(left);
}

bool set_receive_timeout(HINTERNET request, Clock::time_point deadline) {
  DWORD ms = static_cast<DWORD>(left_ms(deadline));
  return WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms) &&
         WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &ms, sizeof ms);
}

std::wstring origin_host() {
  std::string origin = config::kAppOrigin;
  std::string host = origin.substr(origin.find("://") + 3);
  return platform::to_wide(host);
}

}  // namespace

HttpClient http_client() {
  HttpClient configured{4000, 8000, kUserAgent};
  if (HINTERNET probe = open_session(configured)) {
    WinHttpCloseHandle(probe);
    return configured;
  }
  HttpClient fallback{0, 30000, {}};
  if (HINTERNET probe = open_session(fallback)) {
    WinHttpCloseHandle(probe);
    return fallback;
  }
  std::fputs("fatal: the shared sign-in cannot build its HTTPS client\n", stderr);
  std::abort();
}

Result<HttpReply, NetErrorKind> post_json(const HttpClient& client, std::string_view path, const json& body,
                                          const std::string* bearer, bool read_body) {
  if (bearer && !is_header_value("Bearer " + *bearer)) return err(NetErrorKind::unavailable);
  std::optional<std::string> payload = request_body(body);
  if (!payload) return err(NetErrorKind::unavailable);

  Internet session(open_session(client));
  if (!session.h) return err(NetErrorKind::unavailable);
  Internet connection(WinHttpConnect(session.h, origin_host().c_str(), INTERNET_DEFAULT_HTTPS_PORT, 0));
  if (!connection.h) return err(NetErrorKind::unavailable);
  std::wstring object = platform::to_wide(path);
  Internet request(WinHttpOpenRequest(connection.h, L"POST", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (!request.h) return err(NetErrorKind::unavailable);

  // A redirect is the final reply, as for any other client of the platform's endpoints.
  DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  bool ok = WinHttpSetOption(request.h, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects);
  // No stored credentials or cookies go with a request of the shared sign-in.
  DWORD no_logon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
  ok = ok && WinHttpSetOption(request.h, WINHTTP_OPTION_AUTOLOGON_POLICY, &no_logon, sizeof no_logon);
  DWORD no_cookies = WINHTTP_DISABLE_COOKIES;
  ok = ok && WinHttpSetOption(request.h, WINHTTP_OPTION_DISABLE_FEATURE, &no_cookies, sizeof no_cookies);

  auto started = Clock::now();
  auto headers_deadline = started + std::chrono::milliseconds(client.request_timeout_ms);
  int all = left_ms(headers_deadline);
  int connect = client.connect_timeout_ms > 0 ? static_cast<int>(client.connect_timeout_ms) : all;
  ok = ok && WinHttpSetTimeouts(request.h, all, connect < all ? connect : all, all, all);
  // Before sending as well: Wine takes the socket's time-out for the reply when it sends.
  ok = ok && set_receive_timeout(request.h, headers_deadline);

  std::wstring headers = L"Content-Type: application/json\r\n";
  // HTTP/1.1 only (WinHTTP's default), so no header-compression table ever holds the token.
  if (bearer) headers += L"Authorization: Bearer " + platform::to_wide(*bearer) + L"\r\n";
  ok = ok && WinHttpSendRequest(request.h, headers.c_str(), static_cast<DWORD>(headers.size()), payload->data(),
                                static_cast<DWORD>(payload->size()), static_cast<DWORD>(payload->size()), 0);
  SecureZeroMemory(headers.data(), headers.size() * sizeof(wchar_t));
  ok = ok && Clock::now() < headers_deadline && set_receive_timeout(request.h, headers_deadline);
  ok = ok && WinHttpReceiveResponse(request.h, nullptr);
  if (!ok || Clock::now() >= headers_deadline) return err(NetErrorKind::unavailable);

  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return err(NetErrorKind::unavailable);
  }
  HttpReply reply;
  reply.status = static_cast<long>(status);
  // Only a 2xx body is ever read.
  if (!read_body || status < 200 || status > 299) return reply;

  auto body_deadline = Clock::now() + std::chrono::milliseconds(client.request_timeout_ms);
  bool complete = false;
  char buffer[16384];
  for (;;) {
    if (Clock::now() >= body_deadline || !set_receive_timeout(request.h, body_deadline)) break;
    DWORD got = 0;
    if (!WinHttpReadData(request.h, buffer, sizeof buffer, &got)) break;
    if (got == 0) {
      complete = Clock::now() < body_deadline;
      break;
    }
    if (reply.body.size() + got > kMaxReplyBody) break;
    reply.body.append(buffer, got);
  }
  reply.body_complete = complete;
  if (!complete) reply.body.clear();
  return reply;
}

}  // namespace tivar::signin
