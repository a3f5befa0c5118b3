// The page script and the offline page in the real shell's main window, inside the sandbox.
// Pages under pages/ report what they saw to "/__report/..."; the tests read the stand-in's log.
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "desktop-shell/shared-signin/src/url.hpp"
#include "platform/env.hpp"
#include "tests/e2e/page/screen.hpp"
#include "tests/e2e/page/shell_run.hpp"
#include "tests/fixtures/standin.hpp"
#include "tivar/config.hpp"
#include "tivar/signin/record.hpp"
#include "tivar/signin/vault.hpp"

namespace tivar::e2e {
namespace {

namespace sd = standin;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The window needs a while to come up when ctest runs many sandboxes side by side.
constexpr auto kDeadline = 90s;

const std::string kOrigin = config::kAppOrigin;

class PageE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sd::set_replies(nlohmann::json::object()).ok());
    ASSERT_TRUE(sd::clear_log().ok());
    // No shared sign-in unless a test stores one.
    ASSERT_TRUE(signin::vault_delete(signin::vault_ids()).ok());
  }
};

// The first logged request to `path`; nullopt when none came by the deadline or the shell
// ended first.
std::optional<sd::Request> wait_for(ShellRun& shell, std::string_view method, std::string_view path) {
  std::optional<sd::Request> found;
  sd::wait_until(
      [&] {
        auto seen = sd::requests_to(method, path);
        if (!seen.empty()) found = seen.front();
        return found || !shell_running(shell);
      },
      kDeadline);
  return found;
}

// The bounce count that a page found in session storage: 0 when there was none, -1 when
// there was one that is not a readable record.
int bounce_count(const sd::Request& report) {
  auto body = report.json_body();
  if (!body.is_object() || !body["bounce"].is_string()) return 0;
  auto record = nlohmann::json::parse(body["bounce"].get<std::string>(), nullptr, false);
  return record.is_object() && record["n"].is_number_integer() ? record["n"].get<int>() : -1;
}

struct BounceCase {
  std::string start;                  // the start page leaves for the launcher root each time
  std::vector<std::string> arrivals;  // where the start page found itself, in order
  std::vector<int> counts;            // and the bounce count it found
  std::string stays_at;               // the launcher page that is left in place
};

TEST_F(PageE2eTest, GuardSendsTheWindowBackFromTheLauncherRootUntilTheBounceLimit) {
  const std::string start = kOrigin + "/app/pelk/leave";
  const std::string unreadable = start + "?record=unreadable";
  const std::vector<BounceCase> cases{
      // Counted in session storage: the first arrival and three bounces.
      {start, {start, start, start, start}, {0, 1, 2, 3}, kOrigin + "/"},
      // A record that is not JSON: counted in the address, two bounces.
      {unreadable,
       {unreadable, unreadable + "&tvb=1", unreadable + "&tvb=2"},
       {0, -1, -1},
       kOrigin + "/?record=unreadable&tvb=2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    ASSERT_TRUE(sd::clear_log().ok());
    ShellRun shell;
    start_shell(shell, {c.start}, {{"TIVAR_SHARED_SIGNIN", "0"}});
    ASSERT_GT(shell.pid, 0);

    // Only a launcher page that the guard left in place lives long enough to report.
    auto stayed = wait_for(shell, "POST", "/__report/launcher");
    ASSERT_TRUE(stayed) << shell_stderr(shell);
    EXPECT_EQ(stayed->json_body()["href"], c.stays_at);

    std::vector<std::string> arrivals;
    std::vector<int> counts;
    for (const auto& arrival : sd::requests_to("POST", "/__report/leave")) {
      arrivals.push_back(arrival.json_body()["href"].get<std::string>());
      counts.push_back(bounce_count(arrival));
    }
    EXPECT_EQ(arrivals, c.arrivals);
    EXPECT_EQ(counts, c.counts);
  }
}

// Stand-ins for "which" and "spd-say" that write one line per call: the program's name and
// its arguments, separated by tabs. The line goes out in one write, so that the two tools,
// which may run at once, cannot interleave their lines.
std::string make_speech_tools(const std::string& calls) {
  std::string dir = make_temp_dir("speech-tools");
  for (const std::string name : {"which", "spd-say"}) {
    write_file(dir + "/" + name,
               "#!/bin/sh\nline=$(printf '%s' '" + name + "'; printf '\\t%s' \"$@\")\nprintf '%s\\n' \"$line\" >> '" +
                   calls + "'\n",
               true);
  }
  return dir;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(PageE2eTest, SpeechFromThePanelReachesTheSpeechToolWhileAForeignFrameGetsNoPong) {
  // speech.html frames foreign.html from "outside.test", which pings and speaks first, then
  // pings itself; on its pong it speaks a word between blanks, stops, and lets the frame
  // report what it received.
  const std::string calls = make_temp_dir("speech") + "/calls.txt";
  const std::string tools = make_speech_tools(calls);
  ShellRun shell;
  start_shell(shell, {kOrigin + "/app/pelk/speech"},
              {{"TIVAR_SHARED_SIGNIN", "0"}, {"PATH", tools + ":" + platform::env_raw("PATH").value_or("")}});
  ASSERT_GT(shell.pid, 0);

  auto pong = wait_for(shell, "POST", "/__report/speech");
  ASSERT_TRUE(pong) << shell_stderr(shell);
  EXPECT_EQ(pong->json_body()["pong"], kOrigin);

  auto foreign = wait_for(shell, "POST", "/__report/foreign");
  ASSERT_TRUE(foreign) << shell_stderr(shell);
  EXPECT_EQ(foreign->host, "outside.test");
  EXPECT_EQ(foreign->json_body(), (nlohmann::json{{"origin", "https://outside.test"}, {"got", nlohmann::json::array()}}));

  // The probe for the page; then for the speak a probe, a stop and the words; then for the
  // stop a probe and a stop. The speaking tool is not waited for, so its line may come
  // anywhere after the speak's stop.
  sd::wait_until([&] { return lines_of(read_file(calls)).size() >= 6; }, kDeadline);
  const auto lines = lines_of(read_file(calls));
  ASSERT_EQ(lines.size(), 6u) << read_file(calls);
  EXPECT_THAT(std::vector(lines.begin(), lines.begin() + 3),
              ElementsAre("which\tspd-say", "which\tspd-say", "spd-say\t-C"));
  EXPECT_THAT(std::vector(lines.begin() + 3, lines.end()),
              UnorderedElementsAre("spd-say\t-r\t0\t-l\tfa\t--\tسلام", "which\tspd-say", "spd-say\t-C"));
}

constexpr const char* kOfflineBackground = "#0b1220";
constexpr const char* kRetryButton = "#2f8f5b";
constexpr const char* kPanelBackground = "#ffd400";  // pages/app/pelk.html

// Takes screenshots until `colour` covers at least a tenth of the display (the window is a
// good half of it), and gives that screenshot's path; the last one is also kept as `name`
// in the build dir, to be looked at.
std::optional<std::string> wait_for_screen(ShellRun& shell, const std::string& name, const std::string& colour) {
  const std::string png = make_temp_dir("screen") + "/" + name;
  bool shown = sd::wait_until(
      [&] {
        if (!shell_running(shell)) return true;
        if (!screenshot(png).ok()) return false;
        auto share = colour_share(png, colour);
        return share.ok() && *share >= 0.1;
      },
      kDeadline, 300ms);
  std::error_code ec;
  std::filesystem::copy_file(png, std::string(TIVAR_PAGE_E2E_OUT) + "/" + name,
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (!shown || !shell_running(shell)) return std::nullopt;
  return png;
}

TEST_F(PageE2eTest, UnreachableStartAddressShowsTheOfflinePageWhichRetriesUntilThePanelIsBack) {
  // The stand-in closes every connection to the panel without a reply.
  ASSERT_TRUE(sd::set_replies({{"GET /app/pelk", {{"status", 0}}}}).ok());
  ShellRun shell;
  // Persian user interface: the display name is Persian too.
  start_shell(shell, {},
              {{"TIVAR_SHARED_SIGNIN", "0"}, {"LANG", "fa_IR.UTF-8"}, {"LC_ALL", std::nullopt},
               {"LC_MESSAGES", std::nullopt}});
  ASSERT_GT(shell.pid, 0);

  const std::string start_path = std::string(config::kDefaultStartUrl).substr(kOrigin.size());
  ASSERT_TRUE(wait_for(shell, "GET", "/app/pelk")) << shell_stderr(shell);
  auto offline = wait_for_screen(shell, "offline-page.png", kOfflineBackground);
  ASSERT_TRUE(offline) << shell_stderr(shell);
  auto button = colour_box(*offline, kRetryButton);
  ASSERT_TRUE(button.ok()) << button.error();
  EXPECT_TRUE(button->has_value()) << "no retry button on " << *offline;

  // Left alone, the page goes back to the start address, "&" and all.
  ASSERT_TRUE(sd::clear_log().ok());
  auto retry = wait_for(shell, "GET", "/app/pelk");
  ASSERT_TRUE(retry) << shell_stderr(shell);
  EXPECT_EQ(retry->path, start_path);

  // With the panel back, the button brings it in. The interval may have done so already;
  // then there is no button to click.
  ASSERT_TRUE(sd::set_replies(nlohmann::json::object()).ok());
  const std::string again = make_temp_dir("screen") + "/offline-page-again.png";
  ASSERT_TRUE(screenshot(again).ok());
  button = colour_box(again, kRetryButton);
  ASSERT_TRUE(button.ok()) << button.error();
  if (button->has_value()) {
    const Box& b = **button;
    EXPECT_TRUE(click(b.x + b.width / 2, b.y + b.height / 2).ok());
  }
  auto panel = wait_for(shell, "POST", "/__report/panel");
  ASSERT_TRUE(panel) << shell_stderr(shell);
  EXPECT_EQ(panel->json_body()["href"], config::kDefaultStartUrl);
  EXPECT_TRUE(wait_for_screen(shell, "panel-after-retry.png", kPanelBackground)) << shell_stderr(shell);
}

TEST_F(PageE2eTest, FailedHandOffPageIsRetriedAtTheStartAddress) {
  // A shared sign-in of another app, so that the window opens on the hand-off page first.
  auto record = signin::new_shared_record("user-1", "stored-refresh-token-0001");
  ASSERT_TRUE(record);
  ASSERT_TRUE(signin::vault_write(signin::vault_ids(), signin::to_json(*record)).ok());
  const std::string ticket = "ticket-0123456789abcdef";
  ASSERT_TRUE(sd::set_replies({
      {"POST /api/auth/refresh",
       {{"body", {{"token", "access-token-0001"}, {"refreshToken", "renewed-refresh-token-0001"}}}}},
      {"POST /api/sso/ticket", {{"body", {{"ticket", ticket}}}}},
      {"GET /api/sso/session", {{"status", 0}}},
  }).ok());
  ShellRun shell;
  start_shell(shell, {}, {{"TIVAR_SHARED_SIGNIN", std::nullopt}});
  ASSERT_GT(shell.pid, 0);

  auto handoff = wait_for(shell, "GET", "/api/sso/session");
  ASSERT_TRUE(handoff) << shell_stderr(shell);
  const std::string start_path = std::string(config::kDefaultStartUrl).substr(kOrigin.size());
  EXPECT_EQ(kOrigin + handoff->path, signin::session_url(ticket, signin::normalize_next(config::kDefaultStartUrl)));
  EXPECT_TRUE(wait_for_screen(shell, "offline-after-handoff.png", kOfflineBackground));

  // The retry opens the start address itself; the hand-off page is not asked again.
  auto panel = wait_for(shell, "POST", "/__report/panel");
  ASSERT_TRUE(panel) << shell_stderr(shell);
  EXPECT_EQ(panel->json_body()["href"], config::kDefaultStartUrl);
  EXPECT_EQ(sd::requests_to("GET", "/api/sso/session").size(), 1u);
  EXPECT_THAT(shell_stderr(shell), ::testing::HasSubstr("[tivar-signin] start: shared session \u2192 ticket hand-off\n"));
}

TEST_F(PageE2eTest, HttpErrorOnTheStartAddressShowsTheOfflinePageWhoseRetryBringsThePanel) {
  // A proxy in front of the platform that cannot reach it.
  ASSERT_TRUE(sd::set_replies({{"GET /app/pelk",
                                {{"status", 503},
                                 {"headers", {{"Content-Type", "text/html"}}},
                                 {"body", "<body style=\"background:#ffffff\">upstream down</body>"}}}})
                  .ok());
  ShellRun shell;
  start_shell(shell, {}, {{"TIVAR_SHARED_SIGNIN", "0"}});
  ASSERT_GT(shell.pid, 0);

  ASSERT_TRUE(wait_for(shell, "GET", "/app/pelk")) << shell_stderr(shell);
  EXPECT_TRUE(wait_for_screen(shell, "offline-after-503.png", kOfflineBackground)) << shell_stderr(shell);
  EXPECT_TRUE(sd::requests_to("POST", "/__report/panel").empty());

  ASSERT_TRUE(sd::set_replies(nlohmann::json::object()).ok());
  auto panel = wait_for(shell, "POST", "/__report/panel");
  ASSERT_TRUE(panel) << shell_stderr(shell);
  EXPECT_EQ(panel->json_body()["href"], config::kDefaultStartUrl);
  EXPECT_TRUE(wait_for_screen(shell, "panel-after-503.png", kPanelBackground)) << shell_stderr(shell);
}

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A desktop program registered for "mailto" and "tivar-test" addresses that writes each
// address it is given as a line of `calls`; the folder goes first in XDG_DATA_DIRS.
std::string make_scheme_handler(const std::string& calls) {
  const std::string dir = make_temp_dir("handler");
  const std::string apps = dir + "/applications";
  std::filesystem::create_directories(apps);
  write_file(dir + "/handler", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + calls + "'\n", true);
  write_file(apps + "/tivar-test-handler.desktop",
             "[Desktop Entry]\nType=Application\nName=Test handler\nNoDisplay=true\nExec=" + dir +
                 "/handler %u\nMimeType=x-scheme-handler/mailto;x-scheme-handler/tivar-test;\n");
  write_file(apps + "/mimeapps.list",
             "[Default Applications]\nx-scheme-handler/mailto=tivar-test-handler.desktop\n"
             "x-scheme-handler/tivar-test=tivar-test-handler.desktop\n");
  return dir;
}

TEST_F(PageE2eTest, AddressesOfOtherSchemesGoToTheDesktopsProgramAndThePanelStays) {
  // The panel asks for something slow first, and holds it while the addresses go out.
  ASSERT_TRUE(sd::set_replies({{"GET /app/pelk/slow", {{"body", "done"}, {"stall_headers_s", 3}}}}).ok());
  const std::string calls = make_temp_dir("handler-calls") + "/calls.txt";
  const std::string handler = make_scheme_handler(calls);
  ShellRun shell;
  start_shell(shell, {kOrigin + "/app/pelk/links"},
              {{"TIVAR_SHARED_SIGNIN", "0"}, {"XDG_DATA_DIRS", handler + ":/usr/local/share:/usr/share"}});
  ASSERT_GT(shell.pid, 0);

  auto loaded = wait_for(shell, "POST", "/__report/links/loaded");
  ASSERT_TRUE(loaded) << shell_stderr(shell);
  const std::string kept = loaded->json_body()["kept"];

  // The page's own script navigation goes out; its second one, still without a user
  // gesture, does not.
  const std::string script_address = "tivar-test:open?from=script";
  EXPECT_TRUE(sd::wait_until([&] { return !read_file(calls).empty(); }, kDeadline)) << shell_stderr(shell);
  EXPECT_TRUE(sd::wait_until(
      [&] {
        return shell_stderr(shell).find("window main: a tivar-test: address without a user gesture is not handed on\n") !=
               std::string::npos;
      },
      kDeadline))
      << shell_stderr(shell);

  // A click on the mail link.
  const std::string png = make_temp_dir("screen") + "/links.png";
  ASSERT_TRUE(screenshot(png).ok());
  auto link = colour_box(png, "#1f6feb");
  ASSERT_TRUE(link.ok()) << link.error();
  ASSERT_TRUE(link->has_value()) << "no mail link on " << png;
  const Box& b = **link;
  ASSERT_TRUE(click(b.x + b.width / 2, b.y + b.height / 2).ok());
  EXPECT_TRUE(sd::wait_until([&] { return lines_of(read_file(calls)).size() >= 2; }, kDeadline)) << shell_stderr(shell);
  const std::int64_t clicked = now_ms();

  // Past the offline page's retry time the same document is still there, and its request
  // came through.
  std::optional<sd::Request> later;
  sd::wait_until(
      [&] {
        for (const auto& tick : sd::requests_to("POST", "/__report/links/tick")) {
          if (tick.t >= clicked + 11000) later = tick;
        }
        return later || !shell_running(shell);
      },
      kDeadline);
  ASSERT_TRUE(later) << shell_stderr(shell);
  EXPECT_EQ(later->json_body(), (nlohmann::json{{"kept", kept}, {"slow", "done"}}));
  EXPECT_EQ(sd::requests_to("GET", "/app/pelk/links").size(), 1u);
  EXPECT_EQ(sd::requests_to("POST", "/__report/links/loaded").size(), 1u);
  EXPECT_THAT(lines_of(read_file(calls)), ElementsAre(script_address, "mailto:support@tivar.ir"));
}

}  // namespace
}  // namespace tivar::e2e
