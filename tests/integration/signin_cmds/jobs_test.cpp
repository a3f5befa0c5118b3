// The blocking jobs on real files, a real keyring and the stand-in platform over HTTPS.
#include <gtest/gtest.h>

#include "src/signin/jobs.hpp"
#include "tests/fixtures/standin.hpp"
#include "tests/integration/signin_cmds/fixture.hpp"
#include "tivar/signin/record.hpp"
#include "tivar/signin/shared_dir.hpp"

namespace tivar::shell::testing {
namespace {

namespace sd = tivar::standin;
using nlohmann::json;

json ok(const json& body) { return {{"body", body}}; }
json status(int code) { return {{"status", code}}; }
// The access token has a text of its own so that the tests can search the stored record for it.
json session(const std::string& refresh) {
  return ok({{"user", {{"id", "user-7"}}}, {"token", "session-access"}, {"refreshToken", refresh}});
}

// The order counts: kSession is built from kRefresh, and constants of one source file that need
// code to run are initialised from top to bottom.
const std::string kRefresh = "refresh-token-0123456789";
const json kTicket = ok({{"ticket", "ticket-0123456789abcdef"}});
const json kSession = session(kRefresh);

std::string word_or_true(const JobResult& r) { return r ? (*r ? "true" : "false") : signin::signin_error_word(r.error()); }

using SigninJobs = SigninFixture;

// Each row starts from a clean state, runs one job and compares its outcome, its log line, the
// requests that reached the platform, the lock file and the stored text. The request counts show
// how far the job got.
TEST_F(SigninJobs, MintAndAdoptStoreTheSessionOrAnswerTheirWord) {
  struct Row {
    const char* what;
    bool mint;
    std::string text;  // access token or ticket
    json ticket, session;
    std::string outcome;  // "true" or the word
    int tickets, sessions;
    bool lock_held = false;
  };
  const std::string blank = " \t\xE3\x80\x80\n";  // U+3000 is white space too
  // In the lock row both counts are 0, so the lock is taken before the platform is asked. 1 and 0
  // means that the job stopped at the ticket step. The two oversized refresh tokens arrive in a
  // complete session reply, so both requests have been made by the time keeping the record fails
  // with no-vault. Adopting starts with a ticket in hand and makes no ticket request.
  const Row rows[] = {
      {"blank access", true, blank, kTicket, kSession, "bad-token", 0, 0},
      {"ticket refused", true, "access-1", status(401), kSession, "refused", 1, 0},
      {"ticket 500", true, "access-1", status(500), kSession, "unavailable", 1, 0},
      {"platform unreachable", true, "access-1", status(0), kSession, "unavailable", 1, 0},
      {"ticket of 15", true, "access-1", ok({{"ticket", "0123456789abcde"}}), kSession, "bad-reply", 1, 0},
      {"session refused", true, "access-1", kTicket, status(403), "refused", 1, 1},
      {"session without user", true, "access-1", kTicket, ok({{"token", "t"}, {"refreshToken", kRefresh}}),
       "bad-reply", 1, 1},
      {"refresh token of 4097", true, "access-1", kTicket, session(std::string(4097, 'r')), "no-vault", 1, 1},
      {"record over the store's limit", true, "access-1", kTicket, session(std::string(1300, 'r')), "no-vault", 1, 1},
      {"lock held", true, "access-1", kTicket, kSession, "busy", 0, 0, /*lock_held=*/true},
      {"minted", true, "access-1", kTicket, kSession, "true", 1, 1},
      {"empty ticket", false, "", kTicket, kSession, "bad-ticket", 0, 0},
      {"blank ticket", false, blank, kTicket, kSession, "bad-ticket", 0, 0},
      {"adopt refused", false, "ticket-0123456789abcdef", kTicket, status(401), "refused", 0, 1},
      {"adopted as received", false, " ticket-0123456789abcdef\t", kTicket, kSession, "true", 0, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    reset({{"POST /api/sso/ticket", row.ticket}, {"POST /api/sso/client-session", row.session}});
    if (row.lock_held) hold_lock();

    ::testing::internal::CaptureStderr();
    JobResult result = row.mint ? mint_task(dir_.string(), row.text) : adopt_task(dir_.string(), row.text);
    // The capture ends before the first check, so a failed ASSERT cannot leave stderr redirected
    // for the tests that follow.
    std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(word_or_true(result), row.outcome);
    std::string done = row.outcome == "true" ? "shared record written" : row.outcome;
    // The full text is compared: one line for each job, with the error word or the success message
    // and no token in it.
    EXPECT_EQ(log, std::string("[tivar-signin] ") + (row.mint ? "mint: " : "adopt: ") + done + "\n");

    auto tickets = sd::requests_to("POST", "/api/sso/ticket");
    auto sessions = sd::requests_to("POST", "/api/sso/client-session");
    // ASSERT, because the lines below index into these lists.
    ASSERT_EQ(static_cast<int>(tickets.size()), row.tickets);
    ASSERT_EQ(static_cast<int>(sessions.size()), row.sessions);
    if (row.tickets) {
      EXPECT_EQ(tickets[0].header("authorization"), "Bearer access-1");
    }
    if (row.sessions) {
      // Minting must redeem the ticket from the platform's own reply. Adopting sends the caller's
      // text unchanged: in the last row the space before and the tab after the ticket are still
      // there.
      std::string redeemed = row.mint ? "ticket-0123456789abcdef" : row.text;
      EXPECT_EQ(sessions[0].json_body(), json({{"ticket", redeemed}}));
    }

    // The lock is released on every path; a blank text never takes it.
    EXPECT_EQ(fs::exists(dir_ / signin::kLockFileName), row.lock_held);
    // True for a word that starts with bad-t, that is bad-token and bad-ticket but not bad-reply.
    // These texts are turned down before the job creates the directory, which reset() has removed.
    if (row.outcome.rfind("bad-t", 0) == 0) {
      EXPECT_FALSE(fs::exists(dir_));
    }

    auto text = stored();
    if (row.outcome == "true") {
      auto record = signin::parse_shared_record(text.value_or(""));
      ASSERT_TRUE(record) << text.value_or("<none>");
      EXPECT_EQ(record->user_id, "user-7");
      EXPECT_EQ(record->refresh_token, kRefresh);
      EXPECT_EQ(text->find("session-access"), std::string::npos);  // the access token is not kept
    } else {
      // A failed job leaves nothing behind, even when the platform had already handed out a
      // session.
      EXPECT_EQ(text, std::nullopt);
    }
  }
}

// The platform is told to sign out only when there is a record to take the refresh token from, but
// the time stamp is written either way. A held lock stops the job before any of this.
TEST_F(SigninJobs, ForgetSignsOutEverywhereAndSaysWhetherARecordExisted) {
  struct Row {
    const char* what;
    bool record;
    bool lock_held;
    std::string outcome, line;
  };
  const Row rows[] = {
      {"a record", true, false, "true", "forget: record removed"},
      {"no record", false, false, "false", "forget: no record"},
      {"lock held", true, true, "busy", "forget: busy"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    reset();
    if (row.record) store_record("user-7", kRefresh);
    if (row.lock_held) hold_lock();
    // Taken before the job, so a stamp at or after it must come from this run.
    std::int64_t before = signin::now_ms();

    ::testing::internal::CaptureStderr();
    JobResult result = forget_task(dir_.string());
    std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(word_or_true(result), row.outcome);
    EXPECT_EQ(log, "[tivar-signin] " + row.line + "\n");
    auto logouts = sd::requests_to("POST", "/api/auth/logout");
    if (row.lock_held) {
      EXPECT_TRUE(logouts.empty());
      EXPECT_TRUE(stored().has_value());
      // 0 stands for no stamp: the busy job must not mark a sign-out that did not take place.
      EXPECT_EQ(signin::read_signed_out_at(dir_.string()), 0);
      continue;
    }
    ASSERT_EQ(logouts.size(), row.record ? 1u : 0u);
    if (row.record) {
      // The stored refresh token goes along with the request, so the job has to read the record
      // before it removes it.
      EXPECT_EQ(logouts[0].json_body(), json({{"everywhere", true}, {"refreshToken", kRefresh}}));
    }
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_GE(signin::read_signed_out_at(dir_.string()), before);  // renewed even without a record
    EXPECT_FALSE(fs::exists(dir_ / signin::kLockFileName));
  }
}

}  // namespace
}  // namespace tivar::shell::testing
