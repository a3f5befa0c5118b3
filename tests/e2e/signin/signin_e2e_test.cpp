// The sign-in commands and the signed-out-elsewhere watcher in the real shell, against the
// stand-in platform and the sandbox's keyring.
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/env.hpp"
#include "platform/process.hpp"
#include "tests/fixtures/shell_process.hpp"
#include "tests/fixtures/standin.hpp"
#include "tivar/signin/context.hpp"
#include "tivar/signin/shared_dir.hpp"
#include "tivar/signin/sign_out.hpp"
#include "tivar/signin/vault.hpp"

namespace tivar::e2e {
namespace {

namespace sd = tivar::standin;
using nlohmann::json;
using namespace std::chrono_literals;

// The panel address the window is expected to show after forgetting, when the test started it
// somewhere else.
const std::string kDefaultStart = "https://app.tivar.ir/app/pelk?standalone=1&sv=2.4.0.12";
const std::string kCleared = "signed out elsewhere: clearing this app's cookies and showing the sign-in wall";

// Whether the "[tivar-signin] " lines of `text` hold `want` in this order (others may lie between).
bool has_lines_in_order(const std::string& text, const std::vector<std::string>& want) {
  size_t at = 0;
  for (const auto& line : want) {
    // Each search starts where the last match left off, so a line that occurs only before its
    // predecessor does not count.
    at = text.find("[tivar-signin] " + line + "\n", at);
    if (at == std::string::npos) return false;
    // This step passes the start of the matched line, so the same message listed twice needs two
    // log lines.
    at += line.size();
  }
  return true;
}

// Waits up to 60 seconds for `count` reports and returns the count-th, counted from 1:
// reports("watch", 2) is the second load's report, even if a third has come in. A null value means
// it never arrived, which is why callers first assert is_object().
json reports(const std::string& name, size_t count) {
  sd::wait_until([&] { return sd::requests_to("POST", "/__report/" + name).size() >= count; }, 60s);
  auto seen = sd::requests_to("POST", "/__report/" + name);
  return seen.size() >= count ? seen[count - 1].json_body() : json();
}

// ok and error build one row of a page's report, the command with its value or its error text, so
// the expected arrays read in call order.
json ok(const json& value, const char* cmd) { return {{"cmd", cmd}, {"ok", value}}; }
json error(const std::string& text, const char* cmd) { return {{"cmd", cmd}, {"err", text}}; }

class SigninE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sd::clear_log());
    ASSERT_TRUE(signin::vault_delete(signin::vault_ids()));
    // A shell started with TIVAR_SHARED_SIGNIN=0 logs "start: off" and no other start line; the
    // tests here expect the other start lines.
    ASSERT_TRUE(platform::env_unset("TIVAR_SHARED_SIGNIN"));
    // With these replies a mint succeeds. Tests that need another outcome add to them, such as the
    // 401 that turns a later mint into "refused".
    ASSERT_TRUE(sd::set_replies({
        {"POST /api/sso/ticket", {{"body", {{"ticket", "ticket-0123456789abcdef"}}}}},
        {"POST /api/sso/client-session",
         {{"body", {{"user", {{"id", "user-7"}}}, {"token", "t"}, {"refreshToken", "refresh-token-0123456789"}}}}},
    }));
    stderr_path_ = platform::env_raw("TIVAR_SANDBOX_TMP").value_or("/tmp") + "/signin-stderr.txt";
  }
  // GoogleTest runs this after a failed ASSERT too, so a test that stops half way does not leave
  // its shell running into the next one.
  void TearDown() override { stop_shell(shell_); }

  ShellProcess shell_;
  std::string stderr_path_;
};

// The watch page reports once per load. The first load mints a sign-in, this process then signs
// out everywhere, and the second load shows what the shell cleared and where it returned.
TEST_F(SigninE2E, ASignOutElsewhereClearsTheMainWindowAndReturnsItToTheStartAddress) {
  // A sign-out made before the shell started is not acted on.
  ASSERT_TRUE(signin::sign_out_everywhere(signin::make_signin_context()));
  const std::string start = "https://app.tivar.ir/app/pelk/watch?n=1";
  shell_ = start_shell({start}, {}, stderr_path_);
  ASSERT_GT(shell_.pid, 0);

  json first = reports("watch", 1);
  ASSERT_TRUE(first.is_object()) << read_file(stderr_path_);
  EXPECT_EQ(first["href"], start);
  EXPECT_EQ(first["cookie"], "");
  EXPECT_EQ(first["results"], json::array({ok({{"signed_in", false}}, "tivar_signin_state"),
                                           ok(true, "tivar_signin_mint"),
                                           ok({{"signed_in", true}}, "tivar_signin_state")}));
  // The page saw no cookie, yet its report already carries tv_seen. This proves there is a cookie
  // to clear; without it, the empty cookie header checked after the sign-out would show nothing.
  EXPECT_EQ(sd::requests_to("POST", "/__report/watch")[0].header("cookie"), "tv_seen=1");

  // Another app signs out everywhere: it finds the record the page's sign-in left.
  ASSERT_TRUE(sd::add_replies({{"POST /api/sso/ticket", {{"status", 401}}}}));
  auto signed_out = signin::sign_out_everywhere(signin::make_signin_context());
  ASSERT_TRUE(signed_out);
  EXPECT_TRUE(*signed_out);
  // Separates the two loads: requests logged at or after this stamp belong to the return, and the
  // first load lies before it.
  std::int64_t stamp = signin::read_signed_out_at(signin::shared_dir());

  json second = reports("watch", 2);
  ASSERT_TRUE(second.is_object()) << read_file(stderr_path_);
  EXPECT_EQ(second["href"], start);  // the start address, not the default one
  EXPECT_EQ(second["cookie"], "");
  EXPECT_EQ(second["results"], json::array({ok({{"signed_in", false}}, "tivar_signin_state"),
                                            error("refused", "tivar_signin_mint"),
                                            ok({{"signed_in", false}}, "tivar_signin_state")}));
  std::vector<sd::Request> after;
  for (const auto& r : sd::requests_to("GET", "/app/pelk/watch")) {
    if (r.t >= stamp) after.push_back(r);
  }
  // Exactly one load, so the window neither stayed where it was nor was sent back repeatedly.
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].path, "/app/pelk/watch?n=1");
  EXPECT_EQ(after[0].header("cookie"), "");  // cleared before the page came back

  std::string log = read_file(stderr_path_);
  EXPECT_TRUE(has_lines_in_order(log, {"start: own sign-in (no-record)", "mint: shared record written", kCleared,
                                       "mint: refused"}))
      << log;
  // The first and last occurrence coincide when the line appears once. They would also coincide if
  // it were absent, so the ordered check above is what proves it is there.
  EXPECT_EQ(log.find(kCleared), log.rfind(kCleared)) << "acted on more than the one new stamp";
}

TEST_F(SigninE2E, ForgetHereSignsOutAndReturnsToTheDefaultPanelWhileForeignPagesGetNo) {
  shell_ = start_shell({"https://app.tivar.ir/app/pelk/forget"}, {}, stderr_path_);
  ASSERT_GT(shell_.pid, 0);

  json foreign = reports("foreign", 1);
  ASSERT_TRUE(foreign.is_object()) << read_file(stderr_path_);
  EXPECT_EQ(foreign["href"], "https://sub.tivar.ir/app/pelk/forget");
  // The first four calls get a bare "no". The second mint lacks `access` and gets the argument
  // error instead, so arguments are checked before the page is.
  EXPECT_EQ(foreign["results"],
            json::array({error("no", "tivar_signin_state"), error("no", "tivar_signin_mint"),
                         error("no", "tivar_signin_share"), error("no", "tivar_signin_forget_here"),
                         error("invalid args `access` for command `tivar_signin_mint`: command tivar_signin_mint "
                               "missing required key access",
                               "tivar_signin_mint")}));

  json own = reports("forget", 1);
  ASSERT_TRUE(own.is_object()) << read_file(stderr_path_);
  // false goes with "forget: no record" in the log: there was nothing stored to end, but the app
  // still clears its cookies and leaves the page.
  EXPECT_EQ(own["results"], json::array({error("bad-ticket", "tivar_signin_share"),
                                         ok(false, "tivar_signin_forget_here")}));
  json panel = reports("panel", 1);
  EXPECT_EQ(panel["href"], kDefaultStart);
  EXPECT_GT(signin::read_signed_out_at(signin::shared_dir()), 0);

  std::string log = read_file(stderr_path_);
  EXPECT_TRUE(has_lines_in_order(log, {"start: own sign-in (no-record)", "adopt: bad-ticket", "forget: no record",
                                       "forget: this app clears its cookies now"}))
      << log;
  EXPECT_TRUE(sd::requests_to("", "/api/sso/ticket").empty());  // the foreign calls touched nothing
  EXPECT_TRUE(sd::requests_to("", "/api/sso/client-session").empty());
}

TEST_F(SigninE2E, AHandOffFromAStartAddressThatABrowserReadsAsAnotherHostStaysOnTheAppHost) {
  // A stored record and a working refresh are both needed for the start to take the ticket
  // hand-off, the path under test.
  ASSERT_TRUE(signin::vault_write(signin::vault_ids(),
                                  signin::to_json(*signin::new_shared_record("user-7", "refresh-token-0123456789"))));
  ASSERT_TRUE(sd::add_replies({{"POST /api/auth/refresh",
                                {{"body", {{"token", "access-1"}, {"refreshToken", "renewed-refresh-token-0001"}}}}}}));
  // The stand-in redirects to any next that begins with one "/", as a platform may; "/\outside.test/x"
  // would be https://outside.test/x to the window, whose page reports from there.
  shell_ = start_shell({"https://app.tivar.ir/\\outside.test/x"}, {}, stderr_path_);
  ASSERT_GT(shell_.pid, 0);

  json landed = reports("landed", 1);
  ASSERT_TRUE(landed.is_object()) << read_file(stderr_path_);
  EXPECT_EQ(landed["href"], "https://app.tivar.ir/");
  auto handoff = sd::requests_to("GET", "/api/sso/session");
  ASSERT_EQ(handoff.size(), 1u);
  // %2F is a lone "/": nothing of the odd start path is passed on, so the redirect has no other
  // host to lead to.
  EXPECT_EQ(handoff[0].path, "/api/sso/session?ticket=ticket-0123456789abcdef&next=%2F");
  auto seen = sd::read_log();
  ASSERT_TRUE(seen);
  // Covers the whole log, not only the landing page, so a detour through another host would show
  // up as well.
  for (const auto& r : *seen) EXPECT_EQ(r.host, "app.tivar.ir") << r.method << " " << r.path;
  // The escaped bytes are the arrow "→" in UTF-8.
  EXPECT_TRUE(has_lines_in_order(read_file(stderr_path_), {"start: shared session \xE2\x86\x92 ticket hand-off"}));
}

// The sandbox's keyring daemon, as its bus knows it; 0 when it cannot tell.
pid_t secret_service_pid() {
  auto run = platform::run_process({.program = "gdbus",
                                    .args = {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                             "/org/freedesktop/DBus", "--method",
                                             "org.freedesktop.DBus.GetConnectionUnixProcessID", "org.freedesktop.secrets"},
                                    .stdout_mode = platform::Output::capture,
                                    .stderr_mode = platform::Output::null_device});
  if (!run || run->exit_code != 0) return 0;
  constexpr std::string_view kType = "(uint32 ";  // "(uint32 1234,)"
  if (run->out.rfind(kType, 0) != 0) return 0;
  // stol stops at the first character that is not a digit, so "1234,)" gives 1234.
  return static_cast<pid_t>(std::stol(run->out.substr(kType.size())));
}

TEST_F(SigninE2E, AStalledSecretServiceHoldsTheStateAnswerButNotTheEventLoop) {
  pid_t keyring = secret_service_pid();
  // Must hold before the signal below, since kill with pid 0 would stop the test's own process
  // group.
  ASSERT_GT(keyring, 0);
  ASSERT_EQ(::kill(keyring, SIGSTOP), 0);
  // Wakes the daemon however the body ends, a failed ASSERT included; the next SetUp deletes from
  // the vault and needs it to answer.
  struct Resume {
    pid_t pid;
    ~Resume() { ::kill(pid, SIGCONT); }
  } resume{keyring};

  shell_ = start_shell({"https://app.tivar.ir/app/pelk/state"}, {}, stderr_path_);
  ASSERT_GT(shell_.pid, 0);
  // The daemon is still stopped here, as `resume` lives until the body ends. The answer therefore
  // comes without the store's help.
  json seen = reports("state", 1);
  ASSERT_TRUE(seen.is_object()) << read_file(stderr_path_);
  // The command that answers at once was not held up behind the store.
  EXPECT_EQ(seen["order"], json::array({{{"cmd", "tivar_app_ready"}, {"ok", nullptr}},
                                        {{"cmd", "tivar_signin_state"}, {"ok", {{"signed_in", false}}}}}));
  // "no-vault" marks a store that could not be used, while the other tests get "no-record" from
  // one that answers but is empty.
  EXPECT_TRUE(has_lines_in_order(read_file(stderr_path_), {"start: own sign-in (no-vault)"})) << read_file(stderr_path_);
}

}  // namespace
}  // namespace tivar::e2e
