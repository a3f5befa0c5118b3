// The real shell binary with a sign-in switch: one result line, an exit code, no window.
#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "tests/fixtures/standin.hpp"
#include "tests/integration/signin_cmds/fixture.hpp"
#include "tivar/signin/shared_dir.hpp"

namespace tivar::shell::testing {
namespace {

namespace sd = tivar::standin;
using nlohmann::json;

const std::string kRefresh = "refresh-token-0123456789";
// Points the child at a bus socket that does not exist, so it cannot reach the credential store.
// The test process keeps its own address and can still read the entry afterwards.
const std::string kNoBus = "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent";

using SigninSwitches = SigninFixture;

// Each row prepares the store, the lock and the platform's reply, starts the shell binary as a
// child and compares its exit code and both output streams in full. The record, the stamp and the
// logout requests are then checked from this process.
TEST_F(SigninSwitches, AnswerOneLineAndAnExitCode) {
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> stored;  // "record": a valid one
    std::vector<std::string> env;
    std::string out, err;
    int code;
    // Whether the entry must be unchanged afterwards, and whether a sign-out stamp must exist.
    bool record_kept, stamp;
    int logouts = 0;
    bool lock_held = false;
    json logout_reply = {{"status", 204}};
  };
  const std::string v2 = R"({"v":2,"user_id":"u","refresh_token":"0123456789abcdef","updated_at":1})";
  // Without a session bus the state query reports signed out with code 0, while a sign-out fails
  // with code 2, since it cannot remove the record. TIVAR_SHARED_SIGNIN=0 does not hold back the
  // sign-out switch, unlike forget_shared_signin, which then does nothing. An unreachable
  // platform, status 0, does not keep the local record from being removed, and the attempt is
  // still counted as one logout.
  const Row rows[] = {
      {"state, a record", {"--tivar-signin-state"}, "record", {}, "shared sign-in: signed in\n", "", 0, true, false},
      {"state, no record", {"--tivar-signin-state"}, {}, {}, "shared sign-in: signed out\n", "", 0, false, false},
      {"state, a record of version 2", {"--tivar-signin-state"}, v2, {}, "shared sign-in: signed out\n", "", 0, true,
       false},
      {"state, no session bus", {"--tivar-signin-state"}, "record", {kNoBus}, "shared sign-in: signed out\n", "", 0,
       true, false},
      {"both switches: only the state query", {"--tivar-signout", "x", "--tivar-signin-state"}, "record", {},
       "shared sign-in: signed in\n", "", 0, true, false},
      {"sign-out, a record", {"--tivar-signout"}, "record", {}, "shared sign-in: signed out (record removed)\n", "", 0,
       false, true, 1},
      {"sign-out, no record", {"--tivar-signout"}, {}, {}, "shared sign-in: signed out (no record)\n", "", 0, false,
       true},
      {"sign-out, switched off in the shell", {"--tivar-signout"}, "record", {"TIVAR_SHARED_SIGNIN=0"},
       "shared sign-in: signed out (record removed)\n", "", 0, false, true, 1},
      {"sign-out, platform unreachable", {"--tivar-signout"}, "record", {},
       "shared sign-in: signed out (record removed)\n", "", 0, false, true, 1, false, {{"status", 0}}},
      {"sign-out, lock held", {"--tivar-signout"}, "record", {}, "", "shared sign-in: sign-out failed (busy)\n", 2,
       true, false, 0, /*lock_held=*/true},
      {"sign-out, no session bus", {"--tivar-signout"}, "record", {kNoBus}, "",
       "shared sign-in: sign-out failed (no-vault)\n", 2, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    reset({{"POST /api/auth/logout", row.logout_reply}});
    if (row.stored) row.stored == "record" ? store_record("user-7", kRefresh) : store(*row.stored);
    // Read back before the run so that a kept record can be compared as text, the one of version 2
    // included.
    auto before = stored();
    if (row.lock_held) hold_lock();

    // env expects its NAME=value words first, then the program, then that program's arguments, so
    // the order of these three steps matters. The settings reach the child alone and need no
    // clean-up; the directory set by the fixture is inherited.
    std::vector<std::string> args = row.env;
    args.push_back(TIVAR_PELK_BIN);
    args.insert(args.end(), row.args.begin(), row.args.end());
    auto run = platform::run_process({.program = "env",
                                      .args = args,
                                      .stdin_mode = platform::Input::null_device,
                                      .stdout_mode = platform::Output::capture,
                                      .stderr_mode = platform::Output::capture});
    ASSERT_TRUE(run) << run.error();
    // env is replaced by the program it starts, so this is the exit code of the shell binary
    // itself.
    EXPECT_EQ(run->exit_code, row.code);
    EXPECT_EQ(run->out, row.out);
    EXPECT_EQ(run->err, row.err);

    EXPECT_EQ(stored(), row.record_kept ? before : std::nullopt);
    // On a mismatch the stamp's content is added to the failure message.
    EXPECT_EQ(fs::exists(dir_ / signin::kStampFileName), row.stamp) << stamp_text();
    auto logouts = sd::requests_to("POST", "/api/auth/logout");
    // ASSERT guards the index below.
    ASSERT_EQ(static_cast<int>(logouts.size()), row.logouts);
    if (row.logouts) {
      EXPECT_EQ(logouts[0].json_body()["refreshToken"], kRefresh);
    }
  }
}

}  // namespace
}  // namespace tivar::shell::testing
