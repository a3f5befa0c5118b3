// The framework end to end: real windows, the real manifest's access tables, pages served by
// the stand-in platform over HTTPS. This program is an application of its own: the cases run
// on a thread beside the GTK loop and talk to it only through the framework's API.
#include <gtest/gtest.h>

#include <thread>

#include "framework/invoke.hpp"
#include "framework/tasks.hpp"
#include "manifest/app_manifest.hpp"
#include "platform/process.hpp"
#include "tests/e2e/framework/framework_e2e.hpp"

namespace fw_e2e {

fw::App g_app;

std::string wait_for(const fw::Window& w, const std::string& body, const std::string& want) {
  std::string last;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    // Short, so that an evaluation lost in a navigation is only asked again.
    auto r = fw::evaluate_js_wait(w, body, std::chrono::seconds(3));
    last = r.ok() ? *r : "js error: " + r.error();
    if (last == want) return last;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return last;
}

void wait_loaded(const fw::Window& w, const std::string& href) {
  ASSERT_EQ(wait_for(w, "return document.readyState === 'complete' ? location.href : ''", href), href);
}

std::string invoke(const fw::Window& w, const std::string& cmd, const std::string& args_js) {
  auto r = fw::evaluate_js_wait(
      w, "return await window.__TIVAR_PAGE__.core.invoke(" + json(cmd).dump() + ", " + args_js +
             ").then(v => 'ok ' + JSON.stringify(v), e => 'err ' + e)");
  return r.ok() ? *r : "js error: " + r.error();
}

std::string caller(const std::string& frame, bool main, const std::string& label) {
  return "ok " + json{{"frame", frame}, {"main", main}, {"webview", label}, {"window", label}}.dump();
}

OpenWindow::~OpenWindow() {
  (void)fw::close(w);
  while (fw::get_window(g_app, w.label)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::unique_ptr<OpenWindow> open(const std::string& label, fw::Location where, std::optional<std::string> init) {
  fw::WindowSettings s;
  s.label = label;
  s.location = std::move(where);
  s.title = "framework " + label;
  s.width = 640;
  s.height = 480;
  s.init_script = std::move(init);
  auto w = fw::build_window(g_app, std::move(s));
  if (!w.ok()) {
    ADD_FAILURE() << w.error();
    return nullptr;
  }
  return std::unique_ptr<OpenWindow>(new OpenWindow{*w});
}

namespace {

std::mutex g_seen_mu;
std::vector<SeenCall> g_seen;

}  // namespace

std::vector<SeenCall> seen_calls() {
  std::lock_guard lock(g_seen_mu);
  return g_seen;
}

void forget_seen_calls() {
  std::lock_guard lock(g_seen_mu);
  g_seen.clear();
}

namespace {

// The test's own commands, under names the manifest grants.
bool test_handler(fw::Call& call) {
  if (call.command == "tivar_app_ready") {
    SeenCall seen{.document = call.document_url};
    if (auto* args = std::get_if<json>(&call.payload); args && args->is_object())
      seen.tag = args->value("tag", "");
    {
      std::lock_guard lock(g_seen_mu);
      g_seen.push_back(std::move(seen));
    }
    fw::reply_ok(call.reply, {{"window", call.window.label},
                              {"webview", call.webview_label},
                              {"frame", call.document_url},
                              {"main", call.main_frame}});
    return true;
  }
  if (call.command == "tts_speak") {
    auto text = fw::arg_string(call, "text");
    if (!text.ok()) {
      fw::reply_error(call.reply, text.error());
    } else {
      fw::reply_ok(call.reply, *text);
    }
    return true;
  }
  if (call.command == "tivar_update_chunk") {
    if (auto* bytes = std::get_if<fw::Bytes>(&call.payload)) {
      fw::reply_ok(call.reply, json{{"bytes", *bytes}});
    } else {
      fw::reply_ok(call.reply, json{{"json", std::get<json>(call.payload)}});
    }
    return true;
  }
  if (call.command == "tivar_signin_forget") {
    // Answered by a task after a job on the blocking pool, long after this returns.
    fw::Reply reply = call.reply;
    fw::spawn([reply]() {
      fw::blocking_then<std::string>(
          []() {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return std::string("from the blocking pool");
          },
          [reply](std::string v) { fw::reply_ok(reply, v); });
    });
    return true;
  }
  if (call.command == "tivar_signin_state") return true;  // served, never answered
  return false;
}

TEST(FrameworkApp, SetupRunsOnceBeforeAnyWindowAndAnotherThreadEndsTheLoopWithItsCode) {
  auto self = tivar::platform::current_exe_path();
  ASSERT_TRUE(self.ok());
  auto run = tivar::platform::run_process({.program = *self,
                                           .args = {"--exit-probe"},
                                           .stdout_mode = tivar::platform::Output::capture});
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->exit_code, 7);
  EXPECT_EQ(run->out, "setup 1, windows 0, state kept 1, later refused\n");
}

// The child of the case above: an application that only sets up and is ended from a thread.
[[noreturn]] void exit_probe() {
  static int setups = 0;
  fw::AppBuilder builder = fw::app_builder();
  builder.setup = [](fw::App app) -> tivar::Status<> {
    ++setups;
    bool first = fw::manage(app, std::make_shared<int>(1));
    bool second = fw::manage(app, std::make_shared<int>(2));
    std::printf("setup %d, windows %zu, state kept %d, %s\n", setups, fw::all_windows(app).size(),
                *fw::state<int>(app), first && !second ? "later refused" : "later taken");
    std::fflush(stdout);
    std::thread([app]() { fw::request_exit(app, 7); }).detach();
    return tivar::ok_status();
  };
  auto app = fw::build_app(std::move(builder), tivar::manifest::build_app_manifest(tivar::manifest::embedded_assets()));
  if (!app.ok()) std::exit(1);
  fw::run_app(*app);
}

// A cookie set by one run is there in the next, as in a browser profile.
TEST(FrameworkApp, CookiesOutliveTheProcess) {
  auto self = tivar::platform::current_exe_path();
  ASSERT_TRUE(self.ok());
  auto run = [&](const char* step) {
    auto r = tivar::platform::run_process({.program = *self,
                                           .args = {"--cookie-probe", step},
                                           .stdout_mode = tivar::platform::Output::capture});
    return r.ok() ? r->out : "cannot run: " + r.error();
  };
  EXPECT_EQ(run("set"), "[] then [kept=yes]\n");
  EXPECT_EQ(run("get"), "[kept=yes] then [kept=yes]\n");
}

// The child of the case above: one window on the app origin; prints the cookies it found and
// what they are after "set" stored one.
[[noreturn]] void cookie_probe(std::string step) {
  fw::AppBuilder builder = fw::app_builder();
  builder.setup = [step](fw::App app) -> tivar::Status<> {
    auto w = fw::build_window(app, fw::WindowSettings{.label = "main", .location = fw::ExternalUrl{kMainPage}});
    if (!w.ok()) return tivar::err(w.error());
    std::thread([app, w = *w, step]() {
      wait_loaded(w, kMainPage);
      std::string before = fw::evaluate_js_wait(w, "return '[' + document.cookie + ']'").value();
      if (step == "set") {
        (void)fw::evaluate_js_wait(w, "document.cookie = 'kept=yes; max-age=3600; secure'; return ''");
      }
      std::string after = fw::evaluate_js_wait(w, "return '[' + document.cookie + ']'").value();
      std::printf("%s then %s\n", before.c_str(), after.c_str());
      std::fflush(stdout);
      // Closing the window ends the application, with the cookie written out.
      (void)fw::close(w);
    }).detach();
    return tivar::ok_status();
  };
  auto app = fw::build_app(std::move(builder), tivar::manifest::build_app_manifest(tivar::manifest::embedded_assets()));
  if (!app.ok()) std::exit(1);
  fw::run_app(*app);
}

}  // namespace
}  // namespace fw_e2e

using namespace fw_e2e;

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // As the shell does at start-up; without them Xvfb shows an unpainted view.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (argc > 1 && std::string(argv[1]) == "--exit-probe") exit_probe();
  if (argc > 2 && std::string(argv[1]) == "--cookie-probe") cookie_probe(argv[2]);
  fw::AppBuilder builder = fw::app_builder();
  builder.invoke_handler = test_handler;
  builder.setup = [](fw::App app) -> tivar::Status<> {
    g_app = app;
    // Keeps the application alive between the cases' windows.
    auto keeper = fw::build_window(app, fw::WindowSettings{.label = "keeper", .visible = false});
    if (!keeper.ok()) return tivar::err(keeper.error());
    std::thread([app]() {
      int rc = RUN_ALL_TESTS();
      fw::request_exit(app, rc);
    }).detach();
    return tivar::ok_status();
  };
  auto app = fw::build_app(std::move(builder), tivar::manifest::build_app_manifest(tivar::manifest::embedded_assets()));
  if (!app.ok()) {
    std::fprintf(stderr, "cannot build the application: %s\n", app.error().c_str());
    return 1;
  }
  fw::run_app(*app);
}
