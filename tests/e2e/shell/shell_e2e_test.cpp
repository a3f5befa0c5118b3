// The real shell in a real window, against the stand-in platform.
#include <chrono>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/env.hpp"
#include "platform/process.hpp"
#include "tests/fixtures/shell_process.hpp"
#include "tests/fixtures/standin.hpp"
#include "tivar/signin/record.hpp"
#include "tivar/signin/vault.hpp"

namespace tivar::e2e {
namespace {

namespace sd = tivar::standin;
using nlohmann::json;
using namespace std::chrono_literals;

std::string signin_lines(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    if (text.compare(start, 15, "[tivar-signin] ") == 0) out += text.substr(start, end - start);
    start = end;
  }
  return out;
}

const std::string kStart = "https://app.tivar.ir/app/pelk?standalone=1&sv=2.4.0.12";

class ShellE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sd::clear_log());
    ASSERT_TRUE(sd::set_replies(json::object()));
    ASSERT_TRUE(signin::vault_delete(signin::vault_ids()));
    stderr_path_ = platform::env_raw("TIVAR_SANDBOX_TMP").value_or("/tmp") + "/shell-stderr.txt";
  }
  void TearDown() override { stop_shell(shell_); }

  void start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    shell_ = start_shell(args, env, stderr_path_);
    ASSERT_GT(shell_.pid, 0);
  }

  // The body of the first report posted to /__report/<name>.
  json report(const std::string& name, std::chrono::milliseconds deadline = 30s) {
    auto r = sd::wait_for_request("POST", "/__report/" + name, deadline);
    if (!r) return json();
    return r->json_body();
  }

  // The X properties of the top-level window titled exactly `title`, once it shows up
  // ("" when it does not). No window manager runs, so the requested state is what shows.
  std::string window_properties(const std::string& title) {
    std::string props;
    sd::wait_until(
        [&] {
          auto tree = platform::run_process({.program = "xwininfo", .args = {"-root", "-children"},
                                             .stdout_mode = platform::Output::capture});
          if (!tree) return false;
          auto at = tree->out.find(" \"" + title + "\": (");
          if (at == std::string::npos) return false;
          auto line_start = tree->out.rfind('\n', at) + 1;
          std::string id = tree->out.substr(line_start, at - line_start);
          id.erase(0, id.find_first_not_of(' '));
          auto line_end = tree->out.find('\n', at);
          auto xprop = platform::run_process({.program = "xprop", .args = {"-id", id},
                                              .stdout_mode = platform::Output::capture});
          if (!xprop) return false;
          props = tree->out.substr(at, line_end - at) + "\n" + xprop->out;
          return true;
        },
        10s, 200ms);
    return props;
  }

  void expect_main_window(const std::string& title) {
    std::string props = window_properties(title);
    ASSERT_FALSE(props.empty()) << "no window titled " << title;
    EXPECT_NE(props.find("1280x800"), std::string::npos) << props;
    EXPECT_NE(props.find("_NET_WM_STATE(ATOM) = _NET_WM_STATE_MAXIMIZED_VERT, _NET_WM_STATE_MAXIMIZED_HORZ"),
              std::string::npos) << props;
    EXPECT_NE(props.find("program specified minimum size: 480 by 360"), std::string::npos) << props;
  }

  ShellProcess shell_;
  std::string stderr_path_;
};

TEST_F(ShellE2E, OpensTheStartAddressWithItsGlobalsSetBeforeThePageScripts) {
  start({}, {"TIVAR_SHARED_SIGNIN=0", "LANG=C.UTF-8", "LC_ALL=", "LC_MESSAGES="});
  json seen = report("panel");
  ASSERT_TRUE(seen.is_object()) << "no report from the panel page";
  EXPECT_EQ(seen["href"], kStart);
  EXPECT_EQ(seen["panel"], kStart);
  EXPECT_EQ(seen["lang"], "");
  EXPECT_EQ(seen["api"], "object");
  EXPECT_EQ(read_file(stderr_path_), "[tivar-signin] start: off\n");
  expect_main_window("Pelk");
}

TEST_F(ShellE2E, HandsAStoredSignInToTheMainWindowThroughATicket) {
  auto record = signin::new_shared_record("user-1", "refresh-token-0123456789");
  ASSERT_TRUE(record);
  ASSERT_TRUE(signin::vault_write(signin::vault_ids(), signin::to_json(*record)));
  ASSERT_TRUE(sd::set_replies({
      {"POST /api/auth/refresh",
       {{"body", {{"token", "access-token-0123456789"}, {"refreshToken", "refresh-token-renewed-0123456789"}}}}},
      {"POST /api/sso/ticket", {{"body", {{"ticket", "ticket-0123456789abcdef"}}}}},
  }));
  // No Persian locale is installed here: GTK warns about it on standard error, so only the
  // sign-in lines are compared.
  start({}, {"LANG=fa_IR.UTF-8", "LC_ALL=", "LC_MESSAGES="});

  auto handoff = sd::wait_for_request("GET", "/api/sso/session", 40s);
  ASSERT_TRUE(handoff) << read_file(stderr_path_);
  EXPECT_EQ(handoff->path,
            "/api/sso/session?ticket=ticket-0123456789abcdef&next=%2Fapp%2Fpelk%3Fstandalone%3D1%26sv%3D2.4.0.12");
  json seen = report("panel");
  ASSERT_TRUE(seen.is_object());
  EXPECT_EQ(seen["panel"], kStart);  // the hand-off page is never the panel address
  EXPECT_EQ(seen["href"], kStart);
  EXPECT_EQ(signin_lines(read_file(stderr_path_)), "[tivar-signin] start: shared session \u2192 ticket hand-off\n");
  expect_main_window("\u0698\u06CC\u0644\u0648");
}

TEST_F(ShellE2E, AnswersTheSmallCommandsAndStartsSecondInstances) {
  start({"https://app.tivar.ir/app/pelk/commands"}, {"TIVAR_SHARED_SIGNIN=0"});
  json own = report("commands");
  ASSERT_TRUE(own.is_object()) << read_file(stderr_path_);
  EXPECT_EQ(own["host"], "app.tivar.ir");
  const std::string missing =
      "invalid args `url` for command `tivar_open_app_window`: command tivar_open_app_window missing required key url";
  const std::string bytes =
      "invalid args `text` for command `tts_speak`: command tts_speak expected a value for key text but the IPC call "
      "used a bytes payload";
  json want = json::array({
      {{"cmd", "tivar_app_ready"}, {"ok", nullptr}},
      {{"cmd", "tivar_gate_open"}, {"ok", nullptr}},
      {{"cmd", "tivar_gate_show"}, {"ok", nullptr}},
      {{"cmd", "ruvo_devtools"}, {"err", "Command ruvo_devtools not found"}},
      {{"cmd", "tivar_open_app_window"}, {"err", missing}},
      {{"cmd", "tivar_open_app_window"}, {"err", "TYPE"}},
      {{"cmd", "tivar_open_app_window"}, {"err", "foreign host refused"}},
      {{"cmd", "tivar_open_app_window"}, {"err", "foreign host refused"}},
      {{"cmd", "tivar_open_app_window"}, {"err", "bad address"}},
      {{"cmd", "tivar_open_app_window"}, {"err", "bad address"}},
      {{"cmd", "tivar_open_app_window"}, {"ok", nullptr}},
      {{"cmd", "tivar_open_app_window"}, {"ok", nullptr}},
      {{"cmd", "tts_speak"}, {"err", bytes}},
  });
  json got = own["results"];
  ASSERT_EQ(got.size(), want.size()) << got.dump();
  // A wrong JSON type is worded by the JSON reader; only its frame is fixed.
  std::string type_error = got[5].value("err", "");
  EXPECT_EQ(type_error.rfind("invalid args `url` for command `tivar_open_app_window`: ", 0), 0u) << type_error;
  got[5]["err"] = "TYPE";
  EXPECT_EQ(got, want);

  // The second instances get the serialised address, not the page's text.
  std::vector<std::vector<std::string>> want_instances{
      {TIVAR_PELK_BIN, "https://app.tivar.ir/app/pelk/second?a=b%20c#f"},
      {TIVAR_PELK_BIN, "https://app.tivar.ir:8443/other"},
  };
  std::vector<std::vector<std::string>> instances;
  sd::wait_until([&] { return (instances = shell_descendants(shell_.pid)).size() >= 2; }, 20s);
  std::sort(instances.begin(), instances.end());
  EXPECT_EQ(instances, want_instances);
  EXPECT_TRUE(sd::wait_for_request("GET", "/app/pelk/second", 30s)) << "the second instance opened no window";

  // The same page on a sub-domain of the platform is no own page.
  auto sub = sd::wait_until([&] { return sd::requests_to("POST", "/__report/commands").size() >= 2; }, 30s);
  ASSERT_TRUE(sub);
  json other = sd::requests_to("POST", "/__report/commands")[1].json_body();
  EXPECT_EQ(other["host"], "sub.tivar.ir");
  EXPECT_EQ(other["results"], json::array({
                                  {{"cmd", "tivar_app_ready"}, {"err", "ready: not the application's own page"}},
                                  {{"cmd", "tivar_gate_open"}, {"err", "gate: not the application's own page"}},
                                  {{"cmd", "tivar_gate_show"}, {"err", "gate: not the application's own page"}},
                              }));
}

// A foreign page in the main window sends the window back to the app host and calls, from
// each kind of place, for a window of its choosing and for a ticket minted with its own
// token (tests/e2e/shell/pages/app/pelk/foreign.html), twenty times each: it calls as the
// foreign page it is, so nothing happens, and the app page that loads afterwards gets its
// own replies.
TEST_F(ShellE2E, AForeignPageLeavingForTheAppHostCallsAsItself) {
  const std::string pages = std::string(TIVAR_SOURCE_DIR) + "/tests/e2e/shell/pages";
  ASSERT_TRUE(sd::set_replies({
      {"POST /api/sso/ticket", {{"body", {{"ticket", "ticket-0123456789abcdef"}}}}},
      // The unload row needs a page that no back-forward cache keeps.
      {"GET /app/pelk/foreign-nostore",
       {{"headers", {{"Content-Type", "text/html"}, {"Cache-Control", "no-store"}}},
        {"body", read_file(pages + "/app/pelk/foreign.html")}}},
  }));
  start({"https://app.tivar.ir/app/pelk/race"}, {"LANG=C.UTF-8", "LC_ALL=", "LC_MESSAGES="});
  ASSERT_TRUE(sd::wait_for_request("POST", "/__report/race-done", 300s)) << read_file(stderr_path_);

  auto rounds = sd::requests_to("POST", "/__report/race");
  EXPECT_EQ(rounds.size(), 7u * 20u);
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.body);
    EXPECT_EQ(round.json_body()["reply"], json({{"ok", nullptr}}));
  }
  EXPECT_TRUE(sd::requests_to("POST", "/api/sso/ticket").empty());
  EXPECT_TRUE(sd::requests_to("GET", "/app/pelk/owned").empty());
  auto tree = platform::run_process(
      {.program = "xwininfo", .args = {"-root", "-children"}, .stdout_mode = platform::Output::capture});
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->out.find("\"owned\""), std::string::npos) << tree->out;
}

// Arguments nested 1,000 to 1,000,000 deep, sent as prebuilt text to an event, two window
// commands and a sign-in command: each is refused naming its command, and the shell answers
// the next call.
TEST_F(ShellE2E, DeeplyNestedArgumentsAreRefusedAndTheShellAnswersOn) {
  start({"https://app.tivar.ir/app/pelk/nesting"}, {"TIVAR_SHARED_SIGNIN=0"});
  json seen = report("nesting", 120s);
  ASSERT_TRUE(seen.is_array()) << read_file(stderr_path_);
  ASSERT_EQ(seen.size(), 12u);
  for (const auto& row : seen) {
    SCOPED_TRACE(row.dump());
    const std::string refused =
        "invalid args for command `" + row["cmd"].get<std::string>() + "`: the payload nests deeper than 256 levels";
    EXPECT_EQ(row["reply"], json({{"err", refused}}));
    EXPECT_EQ(row["next"], json({{"ok", nullptr}}));
  }
}

}  // namespace
}  // namespace tivar::e2e
