/*
 * Drives the sign-in requests, mint_ticket, redeem_ticket and sign_out_everywhere, against a
 * scripted platform. Each test scripts a reply, makes the call, then checks the result and, where
 * it matters, the logged request down to its body and headers. Failures are compared either as
 * NetErrorKind or as the word it maps to. The sign-out fixture adds a directory and a vault entry
 * on top, because signing out changes local state as well.
 */
#include "tivar/signin/net.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/fixtures/standin.hpp"
#include "tivar/config.hpp"
#include "tivar/signin/context.hpp"
#include "tivar/signin/error.hpp"
#include "tivar/signin/shared_dir.hpp"
#include "tivar/signin/sign_out.hpp"

namespace tivar::signin {
namespace {

namespace sd = tivar::standin;
using nlohmann::json;

// Exactly 16 bytes, the shortest ticket the table sees accepted; substr(1) makes it 15, which must
// be refused.
const std::string kTicket16 = "T0123456789abcde";

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sd::clear_log()); }
  void script(const json& replies) { ASSERT_TRUE(sd::set_replies(replies)); }
  // Goes through signin_error_from to the final word, so the tables pin that mapping along with
  // the classification.
  static std::string net_word(NetErrorKind kind) { return signin_error_word(signin_error_from(kind)); }

  HttpClient client_ = http_client();
};

TEST_F(NetTest, MintTicketClassifiesEveryReply) {
  struct Row {
    const char* what;
    json reply;
    std::string outcome;  // the ticket, or the failure's word
  };
  // The status is judged before the body: a 401 that carries a good ticket is still "refused". A
  // success status with an unusable body, such as 204 or an empty 200, is "bad-reply", and a 302
  // counts as "unavailable" rather than being followed. The numeric ticket has 19 digits, so its
  // type is what fails it, not its length.
  const Row rows[] = {
      {"16-byte ticket", {{"body", {{"ticket", kTicket16}, {"extra", 1}}}}, kTicket16},
      {"15-byte ticket", {{"body", {{"ticket", kTicket16.substr(1)}}}}, "bad-reply"},
      {"ticket a number", {{"body", {{"ticket", 1234567890123456789}}}}, "bad-reply"},
      {"not an object", {{"body", json::array({kTicket16})}}, "bad-reply"},
      {"401", {{"status", 401}, {"body", {{"ticket", kTicket16}}}}, "refused"},
      {"403", {{"status", 403}}, "refused"},
      {"404", {{"status", 404}}, "unavailable"},
      {"500", {{"status", 500}}, "unavailable"},
      {"302 as final", {{"status", 302}, {"headers", {{"Location", "/api/sso/ticket2"}}}}, "unavailable"},
      {"204", {{"status", 204}}, "bad-reply"},
      {"empty 200", {{"body", ""}}, "bad-reply"},
      {"HTML", {{"body", "<html><body>hi</body></html>"}, {"headers", {{"Content-Type", "text/html"}}}}, "bad-reply"},
      {"closed without reply", {{"status", 0}}, "unavailable"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    script({{"POST /api/sso/ticket", row.reply}});
    auto ticket = mint_ticket(client_, "access.token-1");
    // Success and failure share one string column: the ticket itself, or the failure's word.
    EXPECT_EQ(ticket ? *ticket : net_word(ticket.error()), row.outcome);
  }
}

TEST_F(NetTest, MintTicketSendsExactlyThisRequest) {
  script({{"POST /api/sso/ticket", {{"body", {{"ticket", kTicket16}}}}}});
  // The token's "+", "/", "=" and "~" must reach the header as they are, without any encoding.
  ASSERT_TRUE(mint_ticket(client_, "acc+ss/tok=en~"));
  auto seen = sd::requests_to("POST", "/api/sso/ticket");
  // An ASSERT, because the lines below index seen[0].
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].host, config::kAppHost);
  EXPECT_EQ(seen[0].path, "/api/sso/ticket");
  EXPECT_EQ(seen[0].body, R"({"panel":"ruvo-desktop"})");
  EXPECT_EQ(seen[0].header("content-type"), "application/json");
  EXPECT_EQ(seen[0].header("user-agent"), "TivarDesktop-Signin/0.1.0");
  EXPECT_EQ(seen[0].header("authorization"), "Bearer acc+ss/tok=en~");
}

TEST_F(NetTest, AccessTokenThatIsNoHeaderValueIsNotSent) {
  script({{"POST /api/sso/ticket", {{"body", {{"ticket", kTicket16}}}}}});
  // The NUL case passes its length, since a plain literal would end at the NUL and become the
  // valid token "t". LF, CR, NUL and DEL are control characters that a header value may not
  // contain.
  for (const auto& token : std::vector<std::string>{"tok\n", "tok\r", std::string("t\0k", 3), "tok\x7F"}) {
    auto ticket = mint_ticket(client_, token);
    ASSERT_FALSE(ticket);
    EXPECT_EQ(ticket.error(), NetErrorKind::unavailable);
  }
  // The scripted reply is a good one, so "unavailable" alone could not show where the call
  // stopped; the empty log shows that nothing was sent.
  EXPECT_TRUE(sd::requests_to("", "/api/sso/ticket").empty());
}

TEST_F(NetTest, RedeemTicketReadsTheClientSession) {
  struct Row {
    const char* what;
    json body;
    std::string outcome;  // "user|token|refresh", or the failure's word
  };
  // Empty token strings are accepted and give "u||", but an empty user id is not. A missing field
  // or one of the wrong type fails the whole reply.
  const Row rows[] = {
      {"full", {{"user", {{"id", "u-9"}}}, {"token", "at"}, {"refreshToken", "rt"}}, "u-9|at|rt"},
      {"empty tokens", {{"user", {{"id", "u"}}}, {"token", ""}, {"refreshToken", ""}}, "u||"},
      {"empty id", {{"user", {{"id", ""}}}, {"token", "a"}, {"refreshToken", "r"}}, "bad-reply"},
      {"numeric id", {{"user", {{"id", 7}}}, {"token", "a"}, {"refreshToken", "r"}}, "bad-reply"},
      {"no user", {{"token", "a"}, {"refreshToken", "r"}}, "bad-reply"},
      {"no token", {{"user", {{"id", "u"}}}, {"refreshToken", "r"}}, "bad-reply"},
      {"refresh a number", {{"user", {{"id", "u"}}}, {"token", "a"}, {"refreshToken", 5}}, "bad-reply"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    script({{"POST /api/sso/client-session", {{"body", row.body}}}});
    auto session = redeem_ticket(client_, kTicket16);
    EXPECT_EQ(session ? session->user_id + "|" + session->token + "|" + session->refresh_token
                      : net_word(session.error()),
              row.outcome);
  }
  // The rows above have filled the log, and the check below expects a single request.
  ASSERT_TRUE(sd::clear_log());
  (void)redeem_ticket(client_, "a\"b\\c");
  auto seen = sd::requests_to("POST", "/api/sso/client-session");
  ASSERT_EQ(seen.size(), 1u);
  // In the raw literal the backslashes are real: the ticket a"b\c must be sent with its quote and
  // its backslash escaped for JSON.
  EXPECT_EQ(seen[0].body, R"({"ticket":"a\"b\\c"})");
  EXPECT_EQ(seen[0].header("authorization"), "");
  EXPECT_EQ(seen[0].header("content-type"), "application/json");
}

TEST_F(NetTest, NoHeadersWithinTheRequestTimeOutIsUnavailable) {
  // The reply would be good after 20 seconds, so the test passes only if the client gives up
  // sooner.
  script({{"POST /api/sso/ticket", {{"stall_headers_s", 20}, {"body", {{"ticket", kTicket16}}}}}});
  auto ticket = mint_ticket(client_, "tok");
  ASSERT_FALSE(ticket);
  EXPECT_EQ(ticket.error(), NetErrorKind::unavailable);
}

TEST_F(NetTest, StalledBodyIsABadReply) {
  // Unlike the test above, the stall comes in the body, and the failure has to be of another kind:
  // bad_reply, not unavailable.
  script({{"POST /api/sso/ticket", {{"stall_body_s", 25}, {"body", {{"ticket", kTicket16}}}}}});
  auto ticket = mint_ticket(client_, "tok");
  ASSERT_FALSE(ticket);
  EXPECT_EQ(ticket.error(), NetErrorKind::bad_reply);
}

class SignOutNetTest : public NetTest {
 protected:
  // The base SetUp has to be called by hand, as this override replaces it.
  void SetUp() override {
    NetTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("tivar-signout-net-" + std::to_string(::getpid()));
    context_ = make_signin_context();
    // Replaces the directory make_signin_context chose, so that the sign-out stamp lands in the
    // test's own.
    context_.dir = dir_.string();
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    (void)vault_delete(vault_ids());
  }
  std::filesystem::path dir_;
  SigninContext context_;
};

TEST_F(SignOutNetTest, RevokesTheTokenAndSignsOutWhateverThePlatformSays) {
  // An error, a closed connection and a stalled body must all end like the 200: revoking on the
  // platform is tried, but the local sign-out does not hang on its result.
  for (const json& reply : {json{{"status", 200}}, json{{"status", 500}}, json{{"status", 0}}, json{{"stall_body_s", 20}}}) {
    SCOPED_TRACE(reply.dump());
    script({{"POST /api/auth/logout", reply}});
    ASSERT_TRUE(sd::clear_log());
    // Written anew each round, because the previous sign-out deleted it.
    ASSERT_TRUE(vault_write(vault_ids(), to_json(*new_shared_record("u1", "refresh/Token+0123"))));
    auto before = read_signed_out_at(dir_.string());
    auto result = sign_out_everywhere(context_);
    ASSERT_TRUE(result);
    EXPECT_TRUE(*result);
    auto seen = sd::requests_to("POST", "/api/auth/logout");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, R"({"everywhere":true,"refreshToken":"refresh/Token+0123"})");
    EXPECT_EQ(seen[0].header("content-type"), "application/json");
    EXPECT_EQ(seen[0].header("authorization"), "");
    auto after = read_shared_record(vault_ids());
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->has_value());
    // The directory stays between rounds, so from the second one on this compares with the last
    // round's stamp: each sign-out must raise it, not just create it.
    EXPECT_GT(read_signed_out_at(dir_.string()), before);
  }
}

}  // namespace
}  // namespace tivar::signin
