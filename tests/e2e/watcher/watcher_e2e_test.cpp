// The signed-out-elsewhere checks in a real window. The program is its own application: the
// cases run on a thread beside the GTK loop, and hold the loop to show what needs it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "desktop-shell/shared-signin/src/context.hpp"
#include "desktop-shell/shared-signin/src/shared_dir.hpp"
#include "framework/app.hpp"
#include "framework/window.hpp"
#include "manifest/app_manifest.hpp"
#include "src/signin/watcher.hpp"

namespace tivar::shell {
namespace {

using namespace std::chrono_literals;

fw::App g_app;

// Keeps the loop inside one of its callbacks until destroyed: nothing queued onto it runs
// meanwhile.
class HeldLoop {
 public:
  explicit HeldLoop(const fw::App& app) {
    auto entered = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release_.get_future().share();
    fw::run_on_loop(app, [entered, released] {
      entered->set_value();
      released.wait();
    });
    entered->get_future().wait();
  }
  ~HeldLoop() { release_.set_value(); }

 private:
  std::promise<void> release_;
};

// The check's answer while the loop is held; nullopt when it waited for the loop.
std::optional<bool> check_with_loop_held(const WatchedWindow& main) {
  auto held = std::make_unique<HeldLoop>(g_app);
  auto check = std::async(std::launch::async, [main] {
    return check_signed_out_elsewhere(main, "https://app.tivar.ir/app/pelk");
  });
  const bool answered = check.wait_for(10s) == std::future_status::ready;
  held.reset();  // a check that waits for the loop can end now
  const bool result = check.get();
  return answered ? std::optional<bool>(result) : std::nullopt;
}

fw::Window open_window(const std::string& label) {
  auto w = fw::build_window(g_app, fw::WindowSettings{.label = label, .location = fw::AppPage{"index.html"}});
  EXPECT_TRUE(w.ok()) << (w.ok() ? "" : w.error());
  return w.ok() ? *w : fw::Window{};
}

void close_window(const fw::Window& w) {
  ASSERT_TRUE(fw::close(w).ok());
  while (fw::get_window(g_app, w.label)) std::this_thread::sleep_for(10ms);
}

// What the loop was asked before this returns has been done.
void let_loop_catch_up() { (void)fw::all_windows(g_app); }

class SignedOutElsewhereCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::string(std::getenv("TIVAR_SANDBOX_TMP")) + "/signin-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(signin::create_dir_all(dir_).ok());
    setenv("TIVAR_SIGNIN_DIR", dir_.c_str(), 1);
  }
  void write_stamp(const std::string& text) { std::ofstream(dir_ + "/" + signin::kStampFileName) << text; }

  std::string dir_;
};

TEST_F(SignedOutElsewhereCheck, AStampThatIsNotNewerLeavesTheLoopAlone) {
  fw::Window w = open_window("watched");
  WatchedWindow main = watch_window(w);
  let_loop_catch_up();
  struct Row {
    const char* name;
    std::optional<std::string> stamp;  // nullopt: no stamp file
    std::int64_t seen;
  };
  for (const Row& row : {Row{"no stamp file", std::nullopt, 0}, Row{"the stamp acted on", "1700000000000", 1700000000000},
                         Row{"an older stamp", "1600000000000", 1700000000000}, Row{"not a number", "soon", 0}}) {
    SCOPED_TRACE(row.name);
    std::remove((dir_ + "/" + signin::kStampFileName).c_str());
    if (row.stamp) write_stamp(*row.stamp);
    signin::last_signed_out_seen.exchange(row.seen);
    EXPECT_EQ(check_with_loop_held(main), std::optional<bool>(true));
    EXPECT_EQ(signin::last_signed_out_seen.load(), row.seen);
  }
  close_window(w);
}

TEST_F(SignedOutElsewhereCheck, AWindowThatIsGoneFailsTheCheckWithoutTheLoop) {
  signin::last_signed_out_seen.exchange(0);
  {
    SCOPED_TRACE("closed while watched");
    fw::Window w = open_window("closed-later");
    WatchedWindow main = watch_window(w);
    close_window(w);
    EXPECT_EQ(check_with_loop_held(main), std::optional<bool>(false));
  }
  {
    SCOPED_TRACE("closed before the watching began");
    fw::Window w = open_window("closed-first");
    close_window(w);
    WatchedWindow main = watch_window(w);
    let_loop_catch_up();
    EXPECT_EQ(check_with_loop_held(main), std::optional<bool>(false));
  }
}

}  // namespace
}  // namespace tivar::shell

int main(int argc, char** argv) {
  using namespace tivar;
  testing::InitGoogleTest(&argc, argv);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  fw::AppBuilder builder = fw::app_builder();
  builder.setup = [](fw::App app) -> Status<> {
    shell::g_app = app;
    // Keeps the application alive between the cases' windows.
    auto keeper = fw::build_window(app, fw::WindowSettings{.label = "keeper", .visible = false});
    if (!keeper.ok()) return err(keeper.error());
    std::thread([app] { fw::request_exit(app, RUN_ALL_TESTS()); }).detach();
    return ok_status();
  };
  auto app = fw::build_app(std::move(builder), manifest::build_app_manifest(manifest::embedded_assets()));
  if (!app.ok()) {
    std::fprintf(stderr, "cannot build the application: %s\n", app.error().c_str());
    return 1;
  }
  fw::run_app(*app);
}
