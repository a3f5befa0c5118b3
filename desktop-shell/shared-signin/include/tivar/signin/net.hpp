// The shared sign-in's HTTPS requests to the platform's app origin.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace tivar::signin {

enum class NetErrorKind {
  refused,      // 401 or 403
  unavailable,  // not sent, no reply in time, or any other non-2xx status
  bad_reply,    // a 2xx reply whose body is late, not JSON, or lacks a field
};

// Settings of one client; each operation builds its own. Building sends nothing.
struct HttpClient {
  long connect_timeout_ms = 0;   // 0: the library's own
  long request_timeout_ms = 0;   // from sending until status and headers; also the body's deadline
  std::string user_agent;        // empty: none of ours
};

inline constexpr const char* kUserAgent = "TivarDesktop-Signin/0.1.0";

// Connect 4 s, request 8 s, our User-Agent; the library's defaults with 30 s when that client
// cannot be built; a fatal error when neither can.
HttpClient http_client();

// Bodies larger than this are no reply of the platform's sign-in endpoints.
inline constexpr std::size_t kMaxReplyBody = 4u << 20;

// A reply whose status and headers arrived. The body is read only for 2xx.
struct HttpReply {
  long status = 0;
  std::string body;
  bool body_complete = false;  // the whole body arrived within its deadline
};

// POST of the compact JSON body to the app origin + path. An error only when no reply came:
// always unavailable. bearer: the access token for "Authorization: Bearer …", kept out of
// every diagnostic; a value that is not a valid header value is not sent. read_body false:
// the transfer ends once the headers are in, whatever the status.
Result<HttpReply, NetErrorKind> post_json(const HttpClient& client, std::string_view path, const nlohmann::json& body,
                                          const std::string* bearer = nullptr, bool read_body = true);

// 401/403 refused; other non-2xx unavailable; 2xx: the body as one JSON value or bad_reply.
Result<nlohmann::json, NetErrorKind> read_json(const HttpReply& reply);

// A one-time hand-off ticket (at least 16 bytes) for a page's access token.
Result<std::string, NetErrorKind> mint_ticket(const HttpClient& client, std::string_view access_token);

struct ClientSession {
  std::string user_id;        // not empty
  std::string token;          // callers discard it
  std::string refresh_token;  // any length here; the record's rules judge it
};

Result<ClientSession, NetErrorKind> redeem_ticket(const HttpClient& client, std::string_view ticket);

// POST /api/auth/refresh; the hand-off classifies the reply with read_json.
Result<HttpReply, NetErrorKind> refresh_session(const HttpClient& client, const std::string& refresh_token);

// POST /api/auth/logout for every session of the token; the reply is not looked at.
void logout_everywhere(const HttpClient& client, const std::string& refresh_token);

// Whether "Bearer {token}" may go into a header: no byte below 32 but tab, no 127.
bool is_header_value(std::string_view value);

}  // namespace tivar::signin
