/*
 * Builds the platform's sign-in requests on post_json and checks the replies before a caller sees
 * a value. Status is judged first, then completeness, then JSON, then the fields needed, and each
 * failure becomes one of three kinds. Callers rely on refused meaning exactly a 401 or 403,
 * because they delete the stored record on it.
 */
#include "tivar/signin/net.hpp"

#include "desktop-shell/shared-signin/src/request_body.hpp"

namespace tivar::signin {

using nlohmann::json;

// dump throws on a string that is not valid UTF-8; none tells post_json to send nothing.
std::optional<std::string> request_body(const json& body) {
  try {
    return body.dump();
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

// Refuses control characters except tab, so a token holding CR or LF cannot end the header line
// and start another. Bytes from 128 up pass, which needs the unsigned char: as negative chars they
// would fall below 32.
bool is_header_value(std::string_view value) {
  for (unsigned char c : value) {
    if ((c < 32 && c != '\t') || c == 127) return false;
  }
  return true;
}

Result<json, NetErrorKind> read_json(const HttpReply& reply) {
  if (reply.status == 401 || reply.status == 403) return err(NetErrorKind::refused);
  if (reply.status < 200 || reply.status > 299) return err(NetErrorKind::unavailable);
  if (!reply.body_complete) return err(NetErrorKind::bad_reply);
  // Without exceptions a parse error yields a discarded value, tested next.
  json value = json::parse(reply.body, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return err(NetErrorKind::bad_reply);
  return value;
}

Result<std::string, NetErrorKind> mint_ticket(const HttpClient& client, std::string_view access_token) {
  // post_json takes the bearer as a pointer to a string, so the view is copied first.
  std::string token(access_token);
  auto reply = post_json(client, "/api/sso/ticket", json{{"panel", "ruvo-desktop"}}, &token);
  if (!reply) return err(reply.error());
  auto value = read_json(*reply);
  if (!value) return err(value.error());
  if (!value->is_object()) return err(NetErrorKind::bad_reply);
  auto it = value->find("ticket");
  if (it == value->end() || !it->is_string()) return err(NetErrorKind::bad_reply);
  std::string ticket = it->get<std::string>();
  // A ticket of 15 bytes is a bad reply, one of 16 passes.
  if (ticket.size() < 16) return err(NetErrorKind::bad_reply);
  return ticket;
}

Result<ClientSession, NetErrorKind> redeem_ticket(const HttpClient& client, std::string_view ticket) {
  auto reply = post_json(client, "/api/sso/client-session", json{{"ticket", std::string(ticket)}});
  if (!reply) return err(reply.error());
  auto value = read_json(*reply);
  if (!value) return err(value.error());
  if (!value->is_object()) return err(NetErrorKind::bad_reply);
  auto user = value->find("user");
  if (user == value->end() || !user->is_object()) return err(NetErrorKind::bad_reply);
  auto id = user->find("id");
  if (id == user->end() || !id->is_string() || id->get_ref<const std::string&>().empty()) {
    return err(NetErrorKind::bad_reply);
  }
  auto token = value->find("token");
  if (token == value->end() || !token->is_string()) return err(NetErrorKind::bad_reply);
  auto refresh = value->find("refreshToken");
  if (refresh == value->end() || !refresh->is_string()) return err(NetErrorKind::bad_reply);
  return ClientSession{id->get<std::string>(), token->get<std::string>(), refresh->get<std::string>()};
}

// Hands back the raw reply: the caller runs read_json itself to tell a refusal from a failed
// connection.
Result<HttpReply, NetErrorKind> refresh_session(const HttpClient& client, const std::string& refresh_token) {
  return post_json(client, "/api/auth/refresh", json{{"refreshToken", refresh_token}});
}

void logout_everywhere(const HttpClient& client, const std::string& refresh_token) {
  // The platform's answer does not change the local sign-out.
  (void)post_json(client, "/api/auth/logout", json{{"everywhere", true}, {"refreshToken", refresh_token}}, nullptr,
                  /*read_body=*/false);
}

}  // namespace tivar::signin
