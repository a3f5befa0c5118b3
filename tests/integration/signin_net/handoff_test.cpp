/*
 * Runs start_handoff once per table row against scripted platform replies and checks all it leaves
 * behind: the returned address, the log line, the vault entry and the requests sent. Each round
 * wipes the directory, the vault entry and the request log before setting up its own state, so
 * rows do not depend on each other. The fixture points TIVAR_SIGNIN_DIR at a directory of this
 * process and cleans up after the test. A failed ASSERT ends the whole table, while a failed
 * EXPECT lets the later rows run.
 */
#include "tivar/signin/handoff.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/credential_store/credential_store.hpp"
#include "platform/env.hpp"
#include "tests/fixtures/standin.hpp"
#include "tivar/config.hpp"
#include "tivar/signin/shared_dir.hpp"
#include "tivar/signin/state.hpp"
#include "tivar/signin/vault.hpp"

namespace tivar::signin {
namespace {

namespace fs = std::filesystem;
namespace sd = tivar::standin;
using nlohmann::json;

const std::string kOldToken = "old-refresh-token-0001";
const std::string kNewToken = "new-refresh-token-0002";
// The 5 is what the renewed case measures against: a rewritten record must carry an updated_at
// above it.
const std::string kStored = to_json(SharedRecord{1, "user-1", kOldToken, 5});
// Holds "/", "+" and "=" so that the expected address proves percent-encoding: "Tk/+=" has to come
// out as "Tk%2F%2B%3D".
const std::string kTicket = "Tk/+=0123456789ab";

// kept means the same text byte for byte, even when that text is no valid record. deleted and
// absent are checked alike, as no entry; they differ only in whether the row started with one.
enum class Entry { kept, renewed, deleted, absent };

struct Row {
  const char* what;
  std::optional<std::string> stored;  // the entry's text; none: no entry
  json refresh;                       // reply to the refresh request (null: not scripted)
  json ticket;                        // reply to the ticket request
  std::string reason;                 // "" on success
  Entry entry;
  int refreshes, tickets;             // requests the platform saw
  bool switched_off = false;
  bool lock_held = false;
  std::string start = config::kDefaultStartUrl;
  // Left empty in the failure rows, where the check expects the start address back unchanged.
  std::string first = {};  // the hand-off address on success
};

json ok(const json& body) { return {{"body", body}}; }
json status(int code) { return {{"status", code}}; }

// The two tokens go separate ways: "access-1" must turn up as the bearer of the ticket request,
// the refresh token in the vault entry.
const json kRenewed = ok({{"token", "access-1"}, {"refreshToken", kNewToken}});
const json kMinted = ok({{"ticket", kTicket}});

class HandoffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tivar-handoff-" + std::to_string(::getpid()));
    ASSERT_TRUE(platform::env_set("TIVAR_SIGNIN_DIR", dir_.string()));
  }
  void TearDown() override {
    fs::remove_all(dir_);
    (void)vault_delete(vault_ids());
    (void)platform::env_unset("TIVAR_SHARED_SIGNIN");
  }
  fs::path dir_;
};

TEST_F(HandoffTest, EveryOutcome) {
  const std::string origin = config::kAppOrigin;
  // The rows pin the order of steps. A ticket reply of 503 still leaves the entry renewed, so the
  // new refresh token is stored whether or not a ticket follows. A new token of 15 or 1300
  // characters ends in "no-vault" with the old entry kept and no ticket asked for. Only a 401 or
  // 403 deletes the entry; a 500 or an unusable reply keeps one.
  const Row rows[] = {
      {"off", kStored, kRenewed, kMinted, "off", Entry::kept, 0, 0, /*switched_off=*/true},
      {"no record", std::nullopt, kRenewed, kMinted, "no-record", Entry::absent, 0, 0},
      {"invalid record", R"({"v":2,"user_id":"u","refresh_token":"0123456789abcdef"})", kRenewed, kMinted,
       "no-record", Entry::kept, 0, 0},
      {"busy lock", kStored, kRenewed, kMinted, "busy", Entry::kept, 0, 0, false, /*lock_held=*/true},
      {"refresh refused 401", kStored, status(401), kMinted, "refused", Entry::deleted, 1, 0},
      {"refresh refused 403", kStored, status(403), kMinted, "refused", Entry::deleted, 1, 0},
      {"refresh 500", kStored, status(500), kMinted, "offline", Entry::kept, 1, 0},
      {"platform unreachable", kStored, status(0), kMinted, "offline", Entry::kept, 1, 0},
      {"refresh not JSON", kStored, ok("<html>"), kMinted, "offline", Entry::kept, 1, 0},
      {"no refreshToken", kStored, ok({{"token", "access-1"}}), kMinted, "offline", Entry::kept, 1, 0},
      {"token a number", kStored, ok({{"token", 1}, {"refreshToken", kNewToken}}), kMinted, "offline", Entry::kept,
       1, 0},
      {"new token of 15", kStored, ok({{"token", "a"}, {"refreshToken", "abcdefghijklmno"}}), kMinted, "no-vault",
       Entry::kept, 1, 0},
      {"new token of 1300", kStored, ok({{"token", "a"}, {"refreshToken", std::string(1300, 'a')}}), kMinted,
       "no-vault", Entry::kept, 1, 0},
      {"ticket refused", kStored, kRenewed, status(401), "refused", Entry::deleted, 1, 1},
      {"ticket 503", kStored, kRenewed, status(503), "offline", Entry::renewed, 1, 1},
      {"ticket too short", kStored, kRenewed, ok({{"ticket", "short"}}), "offline", Entry::renewed, 1, 1},
      {"success", kStored, kRenewed, kMinted, "", Entry::renewed, 1, 1, false, false, config::kDefaultStartUrl,
       origin + "/api/sso/session?ticket=Tk%2F%2B%3D0123456789ab&next=%2Fapp%2Fpelk%3Fstandalone%3D1%26sv%3D2.4.0.12"},
      {"success from a first argument", kStored, kRenewed, kMinted, "", Entry::renewed, 1, 1, false, false,
       origin + "/app/other?x=1#f", origin + "/api/sso/session?ticket=Tk%2F%2B%3D0123456789ab&next=%2Fapp%2Fother%3Fx%3D1%23f"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(dir_);
    ASSERT_TRUE(vault_delete(vault_ids()));
    if (row.stored) {
      // Written straight to the credential store as plain text, which lets the "invalid record"
      // row plant something that does not parse.
      ASSERT_TRUE(platform::credential_write({vault_ids().service, vault_ids().account}, *row.stored, "t"));
    }
    ASSERT_TRUE(sd::set_replies({{"POST /api/auth/refresh", row.refresh}, {"POST /api/sso/ticket", row.ticket}}));
    ASSERT_TRUE(sd::clear_log());
    // The blanks around the 0 are deliberate: the switch has to work with them too.
    ASSERT_TRUE(platform::env_set("TIVAR_SHARED_SIGNIN", row.switched_off ? " 0 " : "1"));
    // The "off" row gets no directory, since it later checks that none was created.
    if (!row.switched_off) {
      fs::create_directories(dir_);
      std::ofstream(dir_ / kStampFileName) << "42\n";
    }
    // The stream closes at once, so it is the file's presence, not an open handle, that has to
    // make the lock busy.
    if (row.lock_held) std::ofstream(dir_ / kLockFileName) << "1\n";
    // -1 differs from the 42 in the stamp file, so the value afterwards tells whether the stamp
    // was read.
    last_signed_out_seen.store(-1);

    ::testing::internal::CaptureStderr();
    std::string first = start_handoff(row.start);
    std::string log = ::testing::internal::GetCapturedStderr();

    if (row.reason == "off") {
      EXPECT_EQ(log, "[tivar-signin] start: off\n");
      EXPECT_EQ(last_signed_out_seen.load(), -1);
      EXPECT_FALSE(fs::exists(dir_));  // nothing of the shared directory touched
    } else {
      // The whole of stderr is compared, so an extra line fails the row as well. The three escaped
      // bytes are the UTF-8 form of an arrow.
      EXPECT_EQ(log, row.reason.empty() ? "[tivar-signin] start: shared session \xE2\x86\x92 ticket hand-off\n"
                                        : "[tivar-signin] start: own sign-in (" + row.reason + ")\n");
      // Holds for "no-record" and "busy" too: the stamp is read even when the hand-off gets no
      // further.
      EXPECT_EQ(last_signed_out_seen.load(), 42);
      // A lock taken by start_handoff must be gone again, and one held by somebody else must still
      // be there.
      EXPECT_EQ(fs::exists(dir_ / kLockFileName), row.lock_held);
    }
    EXPECT_EQ(first, row.first.empty() ? row.start : row.first);

    auto stored = platform::credential_read({vault_ids().service, vault_ids().account});
    // The outer result says the store could be read; the optional inside it says whether there is
    // an entry.
    ASSERT_TRUE(stored);
    switch (row.entry) {
      case Entry::kept: EXPECT_EQ(stored->value_or("<none>"), row.stored.value_or("<none>")); break;
      case Entry::absent:
      case Entry::deleted: EXPECT_FALSE(stored->has_value()); break;
      case Entry::renewed: {
        auto record = parse_shared_record(stored->value_or(""));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->user_id, "user-1");
        EXPECT_EQ(record->refresh_token, kNewToken);
        EXPECT_GT(record->updated_at, 5);
        break;
      }
    }

    auto refreshes = sd::requests_to("", "/api/auth/refresh");
    auto tickets = sd::requests_to("", "/api/sso/ticket");
    // The exact count also shows that a failed refresh is not repeated: "refresh 500" allows one
    // request, not two.
    ASSERT_EQ(static_cast<int>(refreshes.size()), row.refreshes);
    ASSERT_EQ(static_cast<int>(tickets.size()), row.tickets);
    if (!refreshes.empty()) {
      EXPECT_EQ(refreshes[0].body, R"({"refreshToken":")" + kOldToken + R"("})");
      EXPECT_EQ(refreshes[0].header("authorization"), "");
      EXPECT_EQ(refreshes[0].header("content-type"), "application/json");
    }
    if (!tickets.empty()) {
      EXPECT_EQ(tickets[0].header("authorization"), "Bearer access-1");
    }
    fs::remove(dir_ / kLockFileName);
  }
}

}  // namespace
}  // namespace tivar::signin
