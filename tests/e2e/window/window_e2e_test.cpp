// The window commands in the real shell, driven through its panel page (pages/app/win/drive.html):
// each step is a list of calls scripted for one window's page, which reports the replies and
// the window as it sees it.
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/env.hpp"
#include "platform/process.hpp"
#include "tests/fixtures/shell_process.hpp"
#include "tests/fixtures/standin.hpp"

namespace tivar::e2e {
namespace {

namespace sd = tivar::standin;
using nlohmann::json;
using namespace std::chrono_literals;

const std::string kStart = "https://app.tivar.ir/app/pelk?standalone=1&sv=2.4.0.12";
const std::string kDrive = "https://app.tivar.ir/app/win/drive?ch=";
const std::string kPlatformName = "\u062A\u06CC\u0648\u0627\u0631";

std::string run(const std::vector<std::string>& argv) {
  auto r = platform::run_process({.program = argv[0],
                                  .args = {argv.begin() + 1, argv.end()},
                                  .stdout_mode = platform::Output::capture,
                                  .stderr_mode = platform::Output::null_device});
  return r ? r->out : std::string();
}

bool window_manager_running() {
  return run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
}

// The titles of the windows that the window manager manages, sorted.
std::vector<std::string> window_titles() {
  std::string list = run({"xprop", "-root", "_NET_CLIENT_LIST"});
  auto hash = list.find('#');
  std::istringstream ids(hash == std::string::npos ? "" : list.substr(hash + 1));
  std::vector<std::string> titles;
  for (std::string id; std::getline(ids, id, ',');) {
    std::string name = run({"xdotool", "getwindowname", id});
    if (!name.empty() && name.back() == '\n') name.pop_back();
    titles.push_back(name);
  }
  std::sort(titles.begin(), titles.end());
  return titles;
}

// An X property of the visible window with exactly this title, as xprop prints it.
std::string window_property(const std::string& title, const std::string& property) {
  std::istringstream ids(run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}));
  std::string id;
  if (!(ids >> id)) return "no window";
  return run({"xprop", "-id", id, property});
}

class WindowE2E : public ::testing::Test {
 protected:
  // One window manager for the whole executable; the sandbox ends it with everything else.
  static void SetUpTestSuite() {
    if (!platform::find_program("openbox")) return;
    wm_ = platform::run_process({.program = "openbox",
                                 .args = {"--sm-disable"},
                                 .stdin_mode = platform::Input::null_device,
                                 .stdout_mode = platform::Output::null_device,
                                 .stderr_mode = platform::Output::null_device,
                                 .wait = false})
              .ok();
    if (wm_) sd::wait_until(window_manager_running, 15s);
  }

  void SetUp() override {
    if (!wm_ || !window_manager_running()) GTEST_SKIP() << "needs openbox (scripts/packages.txt) as window manager";
    ASSERT_TRUE(sd::clear_log());
    ASSERT_TRUE(sd::set_replies(json::object()));
    std::string err_path = platform::env_raw("TIVAR_SANDBOX_TMP").value_or("/tmp") + "/window-stderr.txt";
    shell_ = start_shell({kDrive + "main"}, {"TIVAR_SHARED_SIGNIN=0", "LANG=C", "LC_ALL=", "LC_MESSAGES="}, err_path);
    ASSERT_GT(shell_.pid, 0);
    ASSERT_TRUE(loaded("main").is_object()) << read_file(err_path);
  }
  void TearDown() override { stop_shell(shell_); }

  // What the page on channel `ch` saw of the shell when it loaded.
  json loaded(const std::string& ch) {
    auto r = sd::wait_for_request("POST", "/__report/" + ch + "/loaded", 30s);
    return r ? r->json_body() : json();
  }

  // Runs `calls` ([[command, args], ...]) in the page of channel `ch`; the page then waits for
  // its view to match `until` (keys w, h, x, y, focus) before it reports {results, view}.
  json step(const std::string& ch, const std::vector<json>& calls, const json& until = nullptr) {
    int id = ++steps_[ch];
    json body = {{"id", id}, {"calls", json(calls)}, {"until", until}};
    EXPECT_TRUE(sd::add_replies({{"GET /steps/" + ch, {{"body", body}}}}));
    auto r = sd::wait_for_request("POST", "/__report/" + ch + "/" + std::to_string(id), 30s);
    return r ? r->json_body() : json();
  }

  // One call as the page takes it: [command, args]. Built apart, since a braced pair of a
  // text and a value would read as a JSON object.
  static json call(const std::string& command, const json& args) { return json::array({command, args}); }
  static json results(const json& report) { return report.is_object() ? report["results"] : json(); }
  static json ok() { return {{"ok", nullptr}}; }
  static json error(const std::string& text) { return {{"err", text}}; }

  static inline bool wm_ = false;
  ShellProcess shell_;
  std::map<std::string, int> steps_;
};

TEST_F(WindowE2E, OpenWindowOpensPanelAddressesOnlyUnderASanitisedLabel) {
  json opened = step("main", {
      call("tivar_open_window", json::object()),
      call("tivar_open_window", {{"url", "not an address"}}),
      call("tivar_open_window", {{"url", "/app/win/drive?ch=x"}}),
      call("tivar_open_window", {{"url", "http://app.tivar.ir/app/win/drive?ch=x"}}),
      call("tivar_open_window", {{"url", "https://sub.app.tivar.ir/app/win/drive?ch=x"}}),
      call("tivar_open_window", {{"url", "https://web.tivar.ir/app/win/drive?ch=x"}}),
      call("tivar_open_window", {{"url", "https://outside.test/app/win/drive?ch=x"}}),
      call("tivar_open_window", {{"url", "HTTPS://APP.TIVAR.IR:443/app/win/drive?ch=private"},
                             {"label", "pri vate.-1"}, {"title", "Private one"}}),
      call("tivar_open_window", {{"url", kDrive + "game"}, {"label", "\u0628\u0627\u0632\u06CC"}}),
      call("tivar_open_window", {{"url", "https://app.tivar.ir:8443/elsewhere"}, {"label", "tivar-battle-8443"},
                             {"title", ""}}),
  });
  const std::string foreign = "tivar_open_window: foreign host refused";
  EXPECT_EQ(results(opened),
            json::array({error("invalid args `url` for command `tivar_open_window`: command tivar_open_window "
                               "missing required key url"),
                         error("tivar_open_window: bad address"), error("tivar_open_window: bad address"),
                         error(foreign), error(foreign), error(foreign), error(foreign), ok(), ok(), ok()}));

  // Both extra windows carry the page initialisation script behind the default start
  // address, whatever their own address; the boot language is the main window's alone.
  for (const std::string ch : {"private", "game"}) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(loaded(ch), json({{"href", kDrive + ch}, {"panel", kStart}, {"lang", nullptr}, {"desktop", true},
                                {"scope", "function"}, {"api", "object"}}));
  }
  EXPECT_TRUE(sd::wait_until([] { return window_titles().size() == 4; }, 20s));
  EXPECT_EQ(window_titles(), (std::vector<std::string>{"", "Pelk", "Private one", kPlatformName}));

  // "private-1" may call the commands, but is not the application's own page; "tivar-game"
  // matches no window pattern of the access check.
  EXPECT_EQ(results(step("private", {call("tivar_app_ready", json::object()), call("tivar_window_ctl", {{"op", "Size"}})})),
            json::array({error("ready: not the application's own page"), error("tivar_window_ctl: unknown op")}));
  EXPECT_EQ(results(step("game", {call("tivar_app_ready", json::object()),
                                  call("tivar_window_ctl", {{"op", "front"}}),
                                  call("tivar_open_window", {{"url", kDrive + "y"}})})),
            json::array({error("Command tivar_app_ready not allowed by ACL"),
                         error("Command tivar_window_ctl not allowed by ACL"),
                         error("Command tivar_open_window not allowed by ACL")}));

  // An open label only brings its window to the front: no new window, page or title.
  EXPECT_EQ(results(step("main", {call("tivar_open_window", {{"url", kDrive + "other"}, {"label", "private-1"}, {"title", "T"}}),
                                  call("tivar_open_window", {{"url", kDrive + "again"}, {"label", "main"}})},
                         {{"focus", true}})),
            json::array({ok(), ok()}));
  ASSERT_TRUE(step("private", {}).is_object());
  EXPECT_EQ(sd::requests_to("POST", "/__report/private/loaded").size(), 1u);
  EXPECT_EQ(sd::requests_to("POST", "/__report/main/loaded").size(), 1u);
  EXPECT_TRUE(sd::requests_to("", "/__report/other/loaded").empty());
  EXPECT_TRUE(sd::requests_to("", "/__report/again/loaded").empty());
  EXPECT_EQ(window_titles(), (std::vector<std::string>{"", "Pelk", "Private one", kPlatformName}));
}

TEST_F(WindowE2E, WindowCtlChangesOnlyTheCallingWindow) {
  ASSERT_EQ(results(step("main", {call("tivar_open_window", {{"url", kDrive + "ctl"}, {"label", "private-ctl"},
                                                         {"title", "Ctl"}, {"width", 0}, {"height", -5}})})),
            json::array({ok()}));
  // A new window gets the smallest size; the main window's minimum does not apply to it.
  json first = step("ctl", {}, {{"w", 480}, {"h", 360}});
  EXPECT_EQ(first["view"]["w"], 480);
  EXPECT_EQ(first["view"]["h"], 360);

  const struct {
    json args;
    json view;  // what the page must come to see
  } sizes[] = {
      {{{"op", "fullscreen"}}, {{"w", 1920}, {"h", 1080}}},
      {{{"op", "size"}}, {{"w", 1280}, {"h", 800}, {"x", 320}}},  // out of full screen, centred on the new size
      {{{"op", "size"}, {"width", 100}, {"height", 100000}}, {{"w", 320}, {"h", 4320}}},
      {{{"op", "size"}, {"width", 1000.5}, {"height", 100}}, {{"w", 1000}, {"h", 240}, {"x", 460}}},
      {{{"op", "maximize"}}, {{"w", 1920}}},
      {{{"op", "size"}, {"width", 1280}, {"height", 800}}, {{"w", 1280}, {"h", 800}}},  // and out of maximised
      {{{"op", "size"}, {"width", 1280}, {"height", 800}, {"title", "ignored"}}, {{"w", 1280}, {"h", 800}, {"x", 320}}},
  };
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.args.dump());
    json report = step("ctl", {call("tivar_window_ctl", s.args)}, s.view);
    EXPECT_EQ(results(report), json::array({ok()}));
    for (const auto& [key, value] : s.view.items()) EXPECT_EQ(report["view"][key], value) << key;
  }

  EXPECT_EQ(results(step("ctl", {call("tivar_window_ctl", {{"op", "frameless"}})})), json::array({ok()}));
  EXPECT_TRUE(sd::wait_until([] { return window_property("Ctl", "_NET_FRAME_EXTENTS").find("= 0, 0, 0, 0") != std::string::npos; }, 20s))
      << window_property("Ctl", "_NET_FRAME_EXTENTS");
  EXPECT_EQ(results(step("ctl", {call("tivar_window_ctl", {{"op", "framed"}})})), json::array({ok()}));
  EXPECT_TRUE(sd::wait_until([] {
    auto extents = window_property("Ctl", "_NET_FRAME_EXTENTS");
    return extents.find(" = ") != std::string::npos && extents.find("= 0, 0, 0, 0") == std::string::npos;
  }, 20s)) << window_property("Ctl", "_NET_FRAME_EXTENTS");

  json refused = step("ctl", {
      call("tivar_window_ctl", {{"op", "Size"}}),
      call("tivar_window_ctl", {{"op", " size"}}),
      call("tivar_window_ctl", {{"op", "size "}}),
      call("tivar_window_ctl", {{"op", ""}}),
      call("tivar_window_ctl", {{"width", 800}}),
      call("tivar_window_ctl", {{"op", "close"}, {"width", "wide"}}),
      call("tivar_window_ctl", {{"op", "nonsense"}, {"height", true}}),
  });
  const std::string unknown = "tivar_window_ctl: unknown op";
  ASSERT_EQ(results(refused).size(), 7u) << refused.dump();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(results(refused)[i], error(unknown)) << i;
  EXPECT_EQ(results(refused)[4],
            error("invalid args `op` for command `tivar_window_ctl`: command tivar_window_ctl missing required key op"));
  // The JSON reader words a wrong type; the argument read first decides, before the op.
  EXPECT_EQ(results(refused)[5].value("err", "").rfind("invalid args `width` for command `tivar_window_ctl`: ", 0), 0u);
  EXPECT_EQ(results(refused)[6].value("err", "").rfind("invalid args `height` for command `tivar_window_ctl`: ", 0), 0u);

  // "front" acts on the caller: the main window takes the focus back from the extra one.
  EXPECT_EQ(step("ctl", {}, {{"focus", true}})["view"]["focus"], true);
  json front = step("main", {call("tivar_window_ctl", {{"op", "front"}})}, {{"focus", true}});
  EXPECT_EQ(results(front), json::array({ok()}));
  EXPECT_EQ(front["view"]["focus"], true);
  EXPECT_EQ(step("ctl", {}, {{"focus", false}})["view"]["focus"], false);

  // "close" from the extra window's page closes that window only; the close with a bad
  // argument above left it open.
  EXPECT_TRUE(sd::add_replies({{"GET /steps/ctl", {{"body", {{"id", 100}, {"calls", json::array({call("tivar_window_ctl", {{"op", "close"}})})}}}}}}));
  EXPECT_TRUE(sd::wait_until([] { return window_property("Ctl", "WM_NAME") == "no window"; }, 20s));
  EXPECT_EQ(results(step("main", {})), json::array());
  EXPECT_EQ(window_titles(), (std::vector<std::string>{"Pelk"}));
}

}  // namespace
}  // namespace tivar::e2e
