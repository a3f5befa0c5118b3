/*
 * Pins small fixed rules of the sign-in library: the switch that turns shared sign-in off, the
 * words for errors and start reasons, the HTTP client's settings, and how a reply is judged. Most
 * are tables or exact comparisons, so a changed word or limit shows up here. Replies are sorted by
 * status first, and the body counts only after a success status.
 */
#include <gtest/gtest.h>

#include "tests/unit/signin/env_guard.hpp"
#include "tivar/signin/error.hpp"
#include "tivar/signin/handoff.hpp"
#include "tivar/signin/state.hpp"

namespace tivar::signin {
namespace {

TEST(SharedSigninEnabledTest, OffOnlyForATrimmedZero) {
  struct Row {
    std::optional<std::string> value;
    bool enabled;
  };
  // The value is compared as text after trimming, so "00" and "false" leave sign-in on. Trimming
  // covers Unicode blanks, here U+00A0 and U+2003, and a value that isn't UTF-8 also leaves it on.
  // Some literals are split so that the 0 isn't read as part of the hex escape.
  const Row rows[] = {
      {std::nullopt, true}, {"", true},     {"0", false},     {" 0\n", false}, {"\xC2\xA0" "0\xE2\x80\x83", false},
      {"00", true},         {"false", true}, {"1", true},     {"0 0", true},   {"\xFF" "0", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value.value_or("<unset>"));
    // Restores the variable at the end of each row.
    testing::EnvGuard env;
    env.set("TIVAR_SHARED_SIGNIN", row.value);
    EXPECT_EQ(shared_signin_enabled(), row.enabled);
  }
}

TEST(SigninWordsTest, ErrorsAndReasonsHaveTheirWords) {
  EXPECT_EQ(signin_error_word(busy_error()), "busy");
  EXPECT_EQ(signin_error_word(no_vault_error()), "no-vault");
  EXPECT_EQ(signin_error_word(signin_error_from(NetErrorKind::refused)), "refused");
  EXPECT_EQ(signin_error_word(signin_error_from(NetErrorKind::unavailable)), "unavailable");
  EXPECT_EQ(signin_error_word(signin_error_from(NetErrorKind::bad_reply)), "bad-reply");
  EXPECT_EQ(start_reason_word(StartReason::no_record), "no-record");
  EXPECT_EQ(start_reason_word(StartReason::refused), "refused");
  EXPECT_EQ(start_reason_word(StartReason::offline), "offline");
  EXPECT_EQ(start_reason_word(StartReason::busy), "busy");
  EXPECT_EQ(start_reason_word(StartReason::no_vault), "no-vault");
}

TEST(HttpClientTest, ConfiguredClientAndHeaderValueRule) {
  auto client = http_client();
  EXPECT_EQ(client.connect_timeout_ms, 4000);
  EXPECT_EQ(client.request_timeout_ms, 8000);
  EXPECT_EQ(client.user_agent, "TivarDesktop-Signin/0.1.0");
  // Tabs and bytes from 0x80 up may appear in a header value; line feed, NUL and DEL may not.
  EXPECT_TRUE(is_header_value("Bearer a\tb\x80"));
  EXPECT_FALSE(is_header_value("Bearer a\n"));
  EXPECT_FALSE(is_header_value("Bearer a\x7F"));
  // The length 10 keeps the NUL and the b after it; a plain C string would end at "Bearer a" and
  // pass.
  EXPECT_FALSE(is_header_value(std::string("Bearer a\0b", 10)));
}

TEST(ReadJsonTest, ClassifiesStatusAndBody) {
  struct Row {
    long status;
    std::string body;
    bool complete;
    std::optional<NetErrorKind> error;
  };
  // 401 and 403 mean refused and other statuses outside the 200s mean unavailable, even with an
  // incomplete body. A success status needs a complete body holding exactly one JSON value: an
  // empty 204 and a second value after the first are both bad replies.
  const Row rows[] = {
      {200, R"({"a":1})", true, std::nullopt},
      {201, "[]", true, std::nullopt},
      {200, "", true, NetErrorKind::bad_reply},
      {204, "", true, NetErrorKind::bad_reply},
      {200, "<html></html>", true, NetErrorKind::bad_reply},
      {200, R"({"a":1})", false, NetErrorKind::bad_reply},
      {200, R"({"a":1} {})", true, NetErrorKind::bad_reply},
      {401, "", false, NetErrorKind::refused},
      {403, "", false, NetErrorKind::refused},
      {302, "", false, NetErrorKind::unavailable},
      {404, "", false, NetErrorKind::unavailable},
      {500, "", false, NetErrorKind::unavailable},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.status) + " " + row.body);
    auto value = read_json(HttpReply{row.status, row.body, row.complete});
    if (row.error) {
      // Stops here on an unexpected success, because error() may be read only when there is no
      // value.
      ASSERT_FALSE(value);
      EXPECT_EQ(value.error(), *row.error);
    } else {
      EXPECT_TRUE(value);
    }
  }
}

}  // namespace
}  // namespace tivar::signin
