// The command bodies that need no window: the state query, the shared forget, and how a
// job's outcome becomes the page's reply.
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>

#include "platform/env.hpp"
#include "src/signin/signin_commands.hpp"
#include "tests/fixtures/standin.hpp"
#include "tests/integration/signin_cmds/fixture.hpp"
#include "tivar/signin/shared_dir.hpp"

namespace tivar::shell::testing {
namespace {

using nlohmann::json;

// "ok:<json>" or "err:<text>", once the command's callback has run.
std::string settle(const std::function<void(std::function<void(CommandResult)>)>& start) {
  // Held by a shared pointer because std::function needs a callable that can be copied, and a
  // std::promise can only be moved. A second call of the callback would make set_value throw.
  auto promise = std::make_shared<std::promise<std::string>>();
  auto answer = promise->get_future();
  start([promise](CommandResult r) { promise->set_value(r ? "ok:" + r->dump() : "err:" + r.error()); });
  // Blocks with no limit, so a command that never calls back hangs the test.
  return answer.get();
}

using SigninCommands = SigninFixture;

TEST_F(SigninCommands, StateTellsWhetherAValidRecordIsStored) {
  struct Row {
    const char* what;
    std::optional<std::string> stored;
    const char* switch_value;  // TIVAR_SHARED_SIGNIN, nullptr: unset
    bool signed_in;
  };
  const std::string valid = R"({"v":1,"user_id":"u","refresh_token":"0123456789abcdef","updated_at":1})";
  // The invalid record differs from the valid one in its version. White space around the switch
  // value is ignored, so " 0\n" switches off, but the comparison is of text and not of numbers, so
  // "00" does not.
  const Row rows[] = {
      {"a record", valid, nullptr, true},
      {"no record", std::nullopt, nullptr, false},
      {"an invalid record", R"({"v":2,"user_id":"u","refresh_token":"0123456789abcdef","updated_at":1})", nullptr,
       false},
      {"switched off", valid, " 0\n", false},
      {"\"00\" is on", valid, "00", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    reset();
    if (row.stored) store(*row.stored);
    if (row.switch_value) {
      ASSERT_TRUE(platform::env_set("TIVAR_SHARED_SIGNIN", row.switch_value));
    } else {
      // reset() leaves the variable alone, so the value from the row before must be removed here.
      ASSERT_TRUE(platform::env_unset("TIVAR_SHARED_SIGNIN"));
    }
    EXPECT_EQ(to_json(read_signin_state()).dump(), row.signed_in ? R"({"signed_in":true})" : R"({"signed_in":false})");
    EXPECT_FALSE(fs::exists(dir_));  // no lock, no directory
  }
}

TEST_F(SigninCommands, ForgetSwitchedOffTouchesNothing) {
  store_record("user-7", "refresh-token-0123456789");
  ASSERT_TRUE(platform::env_set("TIVAR_SHARED_SIGNIN", "0"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(settle(forget_shared_signin), "ok:false");
  // No log line either: switched off, the command answers false without the line that a forget job
  // writes.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(stored().has_value());
  EXPECT_FALSE(fs::exists(dir_));
  EXPECT_TRUE(standin::requests_to("", "/api/auth/logout").empty());
}

TEST_F(SigninCommands, ForgetRunsTheJobOnThePoolAndRepliesItsValue) {
  store_record("user-7", "refresh-token-0123456789");
  EXPECT_EQ(settle(forget_shared_signin), "ok:true");
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_GT(signin::read_signed_out_at(dir_.string()), 0);
  // The directory now holds a fresh lock, so the second forget cannot get it, and the job's error
  // word reaches the page unchanged.
  hold_lock();
  EXPECT_EQ(settle(forget_shared_signin), "err:busy");
}

TEST_F(SigninCommands, AJobThatEndsWithoutAResultIsAnsweredWorker) {
  auto throws = [](std::function<void(CommandResult)> done) {
    // The exception must be caught where the job runs and turned into an answer; otherwise
    // settle() would wait for ever.
    run_signin_job([]() -> JobResult { throw std::runtime_error("lost"); }, std::move(done));
  };
  EXPECT_EQ(settle(throws), "err:worker");
}

}  // namespace
}  // namespace tivar::shell::testing
