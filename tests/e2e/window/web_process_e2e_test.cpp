// The real shell when the web process behind one of its windows ends (SIGKILL from the
// test): each window shows its page again, with the page API and the init script back, and
// the main window ends on the offline page when its page keeps losing its process.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/types.h>

#include "platform/env.hpp"
#include "tests/e2e/page/screen.hpp"
#include "tests/fixtures/shell_process.hpp"
#include "tests/fixtures/standin.hpp"

namespace tivar::e2e {
namespace {

namespace sd = tivar::standin;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr auto kDeadline = 90s;
const std::string kDrive = "https://app.tivar.ir/app/win/drive?ch=";

// The shell's living web processes, one per web view here.
std::set<pid_t> web_processes(pid_t shell) {
  std::set<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid ...
    auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == shell && state != 'Z' && line.substr(open + 1, close - open - 1).rfind("WebKitWebProces", 0) == 0) {
      found.insert(static_cast<pid_t>(std::stoi(name)));
    }
  }
  return found;
}

class WebProcessE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sd::clear_log());
    ASSERT_TRUE(sd::set_replies(json::object()));
    err_path_ = platform::env_raw("TIVAR_SANDBOX_TMP").value_or("/tmp") + "/web-process-stderr.txt";
    shell_ = start_shell({kDrive + "main"}, {"TIVAR_SHARED_SIGNIN=0", "LANG=C", "LC_ALL=", "LC_MESSAGES="}, err_path_);
    ASSERT_GT(shell_.pid, 0);
    ASSERT_TRUE(loaded("main", 1)) << read_file(err_path_);
  }
  void TearDown() override { stop_shell(shell_); }

  // The `n`th time the page on channel `ch` loaded: what it saw of the shell then.
  std::optional<json> loaded(const std::string& ch, std::size_t n) {
    std::vector<sd::Request> seen;
    sd::wait_until([&] { return (seen = sd::requests_to("POST", "/__report/" + ch + "/loaded")).size() >= n; },
                   kDeadline);
    if (seen.size() < n) return std::nullopt;
    return seen[n - 1].json_body();
  }

  // The one web process that is not in `old`, once there is one.
  pid_t new_web_process(const std::set<pid_t>& old) {
    pid_t found = 0;
    sd::wait_until(
        [&] {
          for (pid_t p : web_processes(shell_.pid)) {
            if (!old.count(p)) found = p;
          }
          return found != 0;
        },
        kDeadline);
    return found;
  }

  // Runs `calls` in the page of channel `ch` (pages/app/win/drive.html) and gives its replies.
  json step(const std::string& ch, const std::vector<json>& calls) {
    int id = ++steps_[ch];
    EXPECT_TRUE(sd::add_replies({{"GET /steps/" + ch, {{"body", {{"id", id}, {"calls", json(calls)}}}}}}));
    auto r = sd::wait_for_request("POST", "/__report/" + ch + "/" + std::to_string(id), kDeadline);
    return r ? r->json_body()["results"] : json();
  }

  std::string stderr_text() { return read_file(err_path_); }

  // Until the offline page covers a good part of the display; the last screenshot is kept
  // in the build dir as `name`, to be looked at.
  bool offline_page_on_screen(const std::string& name) {
    const std::string png = std::filesystem::path(err_path_).parent_path() / name;
    bool shown = sd::wait_until(
        [&] {
          if (!screenshot(png).ok()) return false;
          auto share = colour_share(png, "#0b1220");
          return share.ok() && *share >= 0.1;
        },
        kDeadline, 300ms);
    std::error_code ec;
    std::filesystem::copy_file(png, std::string(TIVAR_WEB_PROCESS_E2E_OUT) + "/" + name,
                               std::filesystem::copy_options::overwrite_existing, ec);
    return shown;
  }

  bool stderr_has(const std::string& line) {
    return sd::wait_until([&] { return stderr_text().find(line) != std::string::npos; }, kDeadline);
  }

  static json call(const std::string& command, const json& args) { return json::array({command, args}); }

  ShellProcess shell_;
  std::string err_path_;
  std::map<std::string, int> steps_;
};

// A call through the page API that only the shell's command handler answers.
const json kUnknownOp = json::array({{{"err", "tivar_window_ctl: unknown op"}}});

TEST_F(WebProcessE2E, EachWindowShowsItsPageAgainWhenItsWebProcessEnds) {
  const auto first = loaded("main", 1);
  const auto main_processes = web_processes(shell_.pid);
  ASSERT_EQ(main_processes.size(), 1u);
  ::kill(*main_processes.begin(), SIGKILL);

  // Loaded anew from the stand-in, with the same init script and page API as the first time.
  auto again = loaded("main", 2);
  ASSERT_TRUE(again) << stderr_text();
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(sd::requests_to("GET", "/app/win/drive").size(), 2u);
  EXPECT_EQ(step("main", {call("tivar_window_ctl", {{"op", "Size"}})}), kUnknownOp);

  const auto before_extra = web_processes(shell_.pid);
  ASSERT_EQ(step("main", {call("tivar_open_window", {{"url", kDrive + "extra"}, {"label", "private-extra"}})}),
            json::array({{{"ok", nullptr}}}));
  const auto extra_first = loaded("extra", 1);
  ASSERT_TRUE(extra_first) << stderr_text();
  const pid_t extra = new_web_process(before_extra);
  ASSERT_NE(extra, 0);
  ::kill(extra, SIGKILL);

  auto extra_again = loaded("extra", 2);
  ASSERT_TRUE(extra_again) << stderr_text();
  EXPECT_EQ(*extra_again, *extra_first);
  EXPECT_EQ(step("extra", {call("tivar_window_ctl", {{"op", "Size"}})}), kUnknownOp);
  // The main window kept its page.
  EXPECT_EQ(sd::requests_to("POST", "/__report/main/loaded").size(), 2u);
  EXPECT_EQ(step("main", {}), json::array());

  const std::string err = stderr_text();
  EXPECT_NE(err.find("window main: the page's web process crashed; showing the page again (1 of 3)\n"), std::string::npos)
      << err;
  EXPECT_NE(err.find("window private-extra: the page's web process crashed; showing the page again (1 of 3)\n"),
            std::string::npos)
      << err;
}

TEST_F(WebProcessE2E, MainWindowEndsOnTheOfflinePageWhenItsPageKeepsLosingItsWebProcess) {
  std::set<pid_t> killed;
  // Each time the page is back, its process ends again at once: three reloads, then the
  // offline page.
  for (std::size_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(loaded("main", n)) << stderr_text();
    const pid_t current = new_web_process(killed);
    ASSERT_NE(current, 0);
    killed.insert(current);
    ::kill(current, SIGKILL);
  }

  ASSERT_TRUE(stderr_has("window main: the page's web process crashed again; giving up on the page\n"))
      << stderr_text();
  // The offline page's retries fail until it has been seen.
  ASSERT_TRUE(sd::set_replies({{"GET /app/win/drive", {{"status", 0}}}}));
  EXPECT_EQ(sd::requests_to("POST", "/__report/main/loaded").size(), 4u);
  EXPECT_TRUE(offline_page_on_screen("web-process-offline.png")) << stderr_text();

  // The shell is alive, and the offline page's retry brings the page back.
  ASSERT_TRUE(sd::set_replies(json::object()));
  EXPECT_TRUE(loaded("main", 5)) << stderr_text();
  EXPECT_EQ(step("main", {call("tivar_window_ctl", {{"op", "Size"}})}), kUnknownOp);
}

TEST_F(WebProcessE2E, OfflinePageThatLosesItsWebProcessIsShownAgainAndGoesOnRetrying) {
  // The page cannot come back: its reload fails and the offline page shows.
  ASSERT_TRUE(sd::set_replies({{"GET /app/win/drive", {{"status", 0}}}}));
  const auto first = web_processes(shell_.pid);
  ASSERT_EQ(first.size(), 1u);
  ::kill(*first.begin(), SIGKILL);
  ASSERT_TRUE(offline_page_on_screen("offline-before-crash.png")) << stderr_text();

  const pid_t offline = new_web_process(first);
  ASSERT_NE(offline, 0);
  ::kill(offline, SIGKILL);
  ASSERT_TRUE(stderr_has("window main: the page's web process crashed; showing the page again (2 of 3)\n"))
      << stderr_text();

  // Only an offline page that is there again can bring the page back.
  ASSERT_TRUE(sd::set_replies(json::object()));
  EXPECT_TRUE(loaded("main", 2)) << stderr_text();
}

}  // namespace
}  // namespace tivar::e2e
