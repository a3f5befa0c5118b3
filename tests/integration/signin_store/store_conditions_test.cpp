// Every operation that touches the shared record, against a real gnome-keyring in each state a
// desktop may leave it in: the answer, the line written, the platform requests made and the items
// left. A store that fails (locked, gone, stalled) must never read as "no record".
#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <unistd.h>

#include "platform/env.hpp"
#include "platform/process.hpp"
#include "src/signin/signin_commands.hpp"
#include "tests/fixtures/standin.hpp"
#include "tests/integration/signin_store/keyring.hpp"
#include "tivar/config.hpp"
#include "tivar/signin/context.hpp"
#include "tivar/signin/handoff.hpp"
#include "tivar/signin/record.hpp"
#include "tivar/signin/vault.hpp"

namespace tivar::testing {
namespace {

namespace fs = std::filesystem;
namespace sd = tivar::standin;
using namespace std::chrono_literals;
using nlohmann::json;

// It differs from kNewToken, so the token found in the item shows whether the hand-off renewed the
// record.
const std::string kOldToken = "refresh-token-0123456789";
const std::string kNewToken = "renewed-refresh-token-0001";
// Built once, so a kept item can be compared byte for byte with what was planted. It has to stay
// below kOldToken, because the constants of one file are initialised in the order they stand.
const std::string kRecord = signin::to_json(*signin::new_shared_record("user-7", kOldToken));
// A record by every rule but its length, which no write could have stored.
const std::string kTooLong =
    R"({"v":1,"user_id":"user-7","refresh_token":")" + std::string(3900, 'a') + R"(","updated_at":1})";
const std::string kLogout = "POST /api/auth/logout";
const std::string kRefresh = "POST /api/auth/refresh";
const std::string kTicket = "POST /api/sso/ticket";

// An operation that does not end within this has no bound: the D-Bus default alone is 25 s.
constexpr auto kOperationDeadline = 20s;

// Eight states in three groups: unlocked, locked and foreign behave as a record; dismissed,
// no_service and stalled as a failed store; nul and too_long as no record. A new state needs a
// name, a branch in prepare() and a place in one of the loops of the big test.
enum class Condition { unlocked, locked, dismissed, no_service, stalled, foreign, nul, too_long };
// The first two run as a switch of the program in a child process, the last two as calls inside
// the test process.
enum class Op { state, signout, handoff, forget };
// What the item holds afterwards: nothing, the very text planted, or a record with the same user
// and the new token.
enum class Left { none, kept, renewed };

const char* name(Condition c) {
  switch (c) {
    case Condition::unlocked: return "unlocked";
    case Condition::locked: return "locked, the prompt answered";
    case Condition::dismissed: return "locked, the prompt dismissed";
    case Condition::no_service: return "no Secret Service on the bus";
    case Condition::stalled: return "daemon stopped";
    case Condition::foreign: return "written by secret-tool";
    case Condition::nul: return "text with a NUL";
    case Condition::too_long: return "text over the limit";
  }
  // Reached only by a value outside the enumeration. With no default in the switch, the compiler
  // can warn when a new enumerator has no case.
  return "";
}

const char* name(Op op) {
  switch (op) {
    case Op::state: return "--tivar-signin-state";
    case Op::signout: return "--tivar-signout";
    case Op::handoff: return "start-up hand-off";
    case Op::forget: return "tivar_signin_forget";
  }
  return "";
}

struct Row {
  Condition condition;
  Op op;
  std::string line;    // the result line, or the log line of the in-process operations
  std::string answer;  // exit code, first address or reply
  // Compared in order and in full, so an empty list demands that no request went out.
  std::vector<std::string> requests;
  // Counted apart from the text, so a second item beside the right one fails the row.
  int items;
  Left left;
};

struct Outcome {
  std::string line, answer;
};

// The three escaped bytes are the UTF-8 form of the arrow U+2192. The space after them matters: a
// hex escape runs on for as long as hex digits follow.
const std::string kHandOff = "[tivar-signin] start: shared session \xE2\x86\x92 ticket hand-off\n";
const std::string kOwnNoVault = "[tivar-signin] start: own sign-in (no-vault)\n";
const std::string kOwnNoRecord = "[tivar-signin] start: own sign-in (no-record)\n";

// What a store that fails gives, whatever the way it fails.
std::vector<Row> store_failure(Condition c) {
  // The state switch prints the same line for a failed store as for no record, so only the other
  // three rows can tell the two cases apart.
  return {
      {c, Op::state, "shared sign-in: signed out\n", "exit 0", {}, 1, Left::kept},
      {c, Op::signout, "shared sign-in: sign-out failed (no-vault)\n", "exit 2", {}, 1, Left::kept},
      {c, Op::handoff, kOwnNoVault, "start address", {}, 1, Left::kept},
      {c, Op::forget, "[tivar-signin] forget: no-vault\n", "error no-vault", {}, 1, Left::kept},
  };
}

std::vector<Row> a_record(Condition c) {
  // The hand-off uses the old token for a refresh, then asks for the ticket, and the token from
  // the refresh reply must end up in the store. The two ways of signing out each send one logout
  // and remove the item.
  return {
      {c, Op::state, "shared sign-in: signed in\n", "exit 0", {}, 1, Left::kept},
      {c, Op::signout, "shared sign-in: signed out (record removed)\n", "exit 0", {kLogout}, 0, Left::none},
      {c, Op::handoff, kHandOff, "hand-off page", {kRefresh, kTicket}, 1, Left::renewed},
      {c, Op::forget, "[tivar-signin] forget: record removed\n", "true", {kLogout}, 0, Left::none},
  };
}

std::vector<Row> not_a_record(Condition c) {
  // Both ways of signing out still remove the unusable item, though they report that there was no
  // record and send no logout. The hand-off leaves it alone.
  return {
      {c, Op::state, "shared sign-in: signed out\n", "exit 0", {}, 1, Left::kept},
      {c, Op::signout, "shared sign-in: signed out (no record)\n", "exit 0", {}, 0, Left::none},
      {c, Op::handoff, kOwnNoRecord, "start address", {}, 1, Left::kept},
      {c, Op::forget, "[tivar-signin] forget: no record\n", "false", {}, 0, Left::none},
  };
}

class StoreConditions : public ::testing::Test {
 protected:
  // One bus serves the whole suite, while prepare() replaces the daemon for each row. The process
  // id in the path keeps parallel runs apart, and removing the directory first clears what an
  // earlier process with the same id left.
  static void SetUpTestSuite() {
    base_ = fs::temp_directory_path() / ("tivar-store-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    auto bus = start_bus((base_ / "keyring").string());
    ASSERT_TRUE(bus) << bus.error();
    keyring_ = *bus;
    ASSERT_TRUE(start_daemon(keyring_));
  }
  static void TearDownTestSuite() {
    stop_bus(keyring_);
    fs::remove_all(base_);
  }
  // The directory set here is also inherited by the child processes that run_switch() starts, so
  // both kinds of operation work on the same files.
  void SetUp() override {
    ASSERT_TRUE(platform::env_set("TIVAR_SIGNIN_DIR", (base_ / "shared").string()));
    ASSERT_TRUE(platform::env_unset("TIVAR_SHARED_SIGNIN"));
    ASSERT_TRUE(sd::set_replies({
        {kRefresh, {{"body", {{"token", "access-token-0001"}, {"refreshToken", kNewToken}}}}},
        {kTicket, {{"body", {{"ticket", "ticket-0123456789abcdef"}}}}},
        {kLogout, {{"status", 204}}},
    }));
  }

  // A fresh daemon with its collection unlocked, holding the condition's item.
  static void prepare(Condition c) {
    // The order matters: the item is stored and counted while the daemon answers and the
    // collection is open, and only then is the store locked, stopped or paused. A failed ASSERT
    // leaves just this function, so the caller has to check for it.
    stop_daemon(keyring_);
    ASSERT_TRUE(start_daemon(keyring_));
    ASSERT_TRUE(clear_shared_items());
    // Drops files an earlier row left there, such as the stamp of a sign-out.
    fs::remove_all(base_ / "shared");
    // platform_requests() reads the whole log, so it must start empty for each row.
    ASSERT_TRUE(sd::clear_log());
    bool foreign = c == Condition::foreign || c == Condition::nul || c == Condition::too_long;
    ASSERT_TRUE(store_shared_item(stored_text(c), /*with_schema=*/!foreign));
    auto items = shared_items();
    ASSERT_TRUE(items) << items.error();
    // Without exactly one item at the start, the counts taken afterwards would prove nothing.
    ASSERT_EQ(*items, 1);
    if (c == Condition::locked || c == Condition::dismissed) {
      ASSERT_TRUE(lock_login());
    }
    if (c == Condition::no_service) stop_daemon(keyring_);
    if (c == Condition::stalled) pause_daemon(keyring_);
  }

  // Used both to plant the item and to check that it was kept, so it must give the same text each
  // time for one condition.
  static std::string stored_text(Condition c) {
    // Given by count, since appending the literal "\0" would add nothing: it reads as an empty C
    // string.
    if (c == Condition::nul) return kRecord + std::string(1, '\0');
    if (c == Condition::too_long) return kTooLong;
    return kRecord;
  }

  static fs::path base_;
  static Keyring keyring_;
};

fs::path StoreConditions::base_;
Keyring StoreConditions::keyring_;

// Standard output and standard error are joined before the comparison, so an unexpected line on
// either fails the row. The count passed to timeout is in seconds because the deadline is declared
// in seconds; 137 is 128 plus 9, the number of SIGKILL.
Outcome run_switch(const char* which) {
  // A switch that outlives the deadline is ended and shows as "exit 137".
  auto run = platform::run_process({.program = "timeout",
                                    .args = {"-s", "KILL", std::to_string(kOperationDeadline.count()), TIVAR_PELK_BIN,
                                             which},
                                    .stdin_mode = platform::Input::null_device,
                                    .stdout_mode = platform::Output::capture,
                                    .stderr_mode = platform::Output::capture});
  // A start that fails puts its reason where the line belongs and leaves the answer empty, so the
  // row fails and shows why.
  if (!run) return {run.error(), ""};
  return {run->out + run->err, "exit " + std::to_string(run->exit_code.value_or(-1))};
}

// Runs an in-process operation with its standard error captured, failing the row when it does not
// end by the deadline (it is waited for all the same, once the store is back).
Outcome run_in_process(const std::function<std::string()>& op, const std::function<void()>& restore) {
  ::testing::internal::CaptureStderr();
  // The launch policy is spelled out because a deferred task would not start until get(), and
  // wait_for() would then report "deferred" instead of measuring anything.
  auto answer = std::async(std::launch::async, op);
  bool ended = answer.wait_for(kOperationDeadline) == std::future_status::ready;
  EXPECT_TRUE(ended) << "the operation did not end within its bound";
  // Has to come before get(), which waits without limit: an operation stuck on a paused daemon may
  // not end until the daemon runs again.
  if (!ended) restore();
  // The capture is read only after this, so every line the operation wrote before it returned is
  // in it.
  std::string result = answer.get();
  return {::testing::internal::GetCapturedStderr(), result};
}

// Turns the callback into a blocking call that has no limit of its own; run_in_process() supplies
// one. The promise is shared because std::function needs a copyable callable and a promise can
// only be moved.
std::string forget() {
  auto done = std::make_shared<std::promise<std::string>>();
  auto reply = done->get_future();
  shell::forget_shared_signin([done](shell::CommandResult r) {
    // The reply is JSON, so a boolean becomes "true" or "false"; a failure becomes, for example,
    // "error no-vault".
    done->set_value(r ? r->dump() : "error " + r.error());
  });
  return reply.get();
}

std::vector<std::string> platform_requests() {
  std::vector<std::string> seen;
  auto log = sd::read_log();
  // Returned as an entry and not as an empty list, which the rows that expect no request would
  // accept.
  if (!log) return {"<log unreadable: " + log.error() + ">"};
  for (const auto& r : *log) {
    if (r.path.rfind("/api/", 0) == 0) seen.push_back(r.method + " " + r.path);
  }
  return seen;
}

// Eight conditions times four operations give 32 rows, each with a daemon and an item of its own.
TEST_F(StoreConditions, EveryOperationInEveryStateOfTheStore) {
  std::vector<Row> rows;
  for (auto c : {Condition::unlocked, Condition::locked, Condition::foreign}) {
    for (auto& row : a_record(c)) rows.push_back(row);
  }
  for (auto c : {Condition::dismissed, Condition::no_service, Condition::stalled}) {
    for (auto& row : store_failure(c)) rows.push_back(row);
  }
  for (auto c : {Condition::nul, Condition::too_long}) {
    for (auto& row : not_a_record(c)) rows.push_back(row);
  }

  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(name(row.condition)) + " x " + name(row.op));
    prepare(row.condition);
    // A fatal failure in prepare() ends only prepare(), and the operation must not run on a
    // half-made state.
    if (HasFatalFailure()) return;
    auto restore = [&] { resume_daemon(keyring_); };

    // Created before the operation starts, because that operation waits for the prompt to be dealt
    // with.
    std::optional<PromptAnswerer> user;
    if (row.condition == Condition::locked) user.emplace(PromptAnswerer::Answer::password);
    if (row.condition == Condition::dismissed) user.emplace(PromptAnswerer::Answer::dismiss);

    auto started = std::chrono::steady_clock::now();
    Outcome got;
    switch (row.op) {
      case Op::state: got = run_switch("--tivar-signin-state"); break;
      case Op::signout: got = run_switch("--tivar-signout"); break;
      case Op::handoff:
        got = run_in_process(
            [] {
              std::string first = signin::start_handoff(config::kDefaultStartUrl);
              if (first == config::kDefaultStartUrl) return std::string("start address");
              // The query is not compared. Any other address is returned whole, so that the
              // failure message shows it.
              return first.rfind(std::string(config::kAppOrigin) + "/api/sso/session?", 0) == 0 ? "hand-off page"
                                                                                                 : first;
            },
            restore);
        break;
      case Op::forget: got = run_in_process(forget, restore); break;
    }
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // Other conditions have no answerer, so the 0 printed for them is not a measurement.
    int prompts = user ? user->stop() : 0;
    // Done for every row: a switch that was killed at the deadline has not resumed the daemon, and
    // an in-process operation does so only when it overran.
    restore();
    std::cout << "[ info     ] " << name(row.condition) << " x " << name(row.op) << ": " << took.count() << " ms, "
              << prompts << " prompt(s)\n";

    EXPECT_EQ(got.line, row.line);
    EXPECT_EQ(got.answer, row.answer);
    EXPECT_EQ(platform_requests(), row.requests);
    // Exactly one: none would mean the user was not asked, two that a dismissed prompt came back.
    if (row.condition == Condition::locked || row.condition == Condition::dismissed) {
      EXPECT_EQ(prompts, 1) << "the store was to be unlocked through the service's prompt";
    }

    // Looked at with the service back and unlocked, by another client.
    stop_daemon(keyring_);
    // The new daemon opens the collection again, which the locked rows need, and a change counts
    // only if it outlived the daemon that took it.
    ASSERT_TRUE(start_daemon(keyring_));
    auto items = shared_items();
    ASSERT_TRUE(items) << items.error();
    EXPECT_EQ(*items, row.items);
    auto text = shared_secret();
    ASSERT_TRUE(text) << text.error();
    switch (row.left) {
      case Left::none: EXPECT_FALSE(text->has_value()); break;
      case Left::kept: EXPECT_EQ(text->value_or("<none>"), stored_text(row.condition)); break;
      // Checked by its fields, since the time of the renewed record is not known here.
      case Left::renewed: {
        auto record = signin::parse_shared_record(text->value_or(""));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->user_id, "user-7");
        EXPECT_EQ(record->refresh_token, kNewToken);
        break;
      }
    }
  }
}

// The rows above start with an item in place; here the collection is empty, so one item can only
// come from this write.
TEST_F(StoreConditions, AWriteIntoALockedCollectionAsksTheUserFirst) {
  struct Row {
    PromptAnswerer::Answer answer;
    bool written;
  };
  for (const auto& row : {Row{PromptAnswerer::Answer::password, true}, Row{PromptAnswerer::Answer::dismiss, false}}) {
    SCOPED_TRACE(row.written ? "answered" : "dismissed");
    stop_daemon(keyring_);
    ASSERT_TRUE(start_daemon(keyring_));
    ASSERT_TRUE(clear_shared_items());
    // Locked after the clearing, which needs the collection open.
    ASSERT_TRUE(lock_login());

    // Has to be waiting before the write, which blocks on the prompt from this same thread.
    PromptAnswerer user(row.answer);
    auto written = signin::vault_write(signin::vault_ids(), kRecord);
    EXPECT_EQ(user.stop(), 1);
    EXPECT_EQ(written.ok(), row.written);

    stop_daemon(keyring_);
    ASSERT_TRUE(start_daemon(keyring_));
    auto items = shared_items();
    ASSERT_TRUE(items) << items.error();
    // A dismissed prompt must leave nothing behind, besides making the write report a failure.
    EXPECT_EQ(*items, row.written ? 1 : 0);
  }
}

}  // namespace
}  // namespace tivar::testing
