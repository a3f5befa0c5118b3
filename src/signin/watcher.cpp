#include "src/signin/watcher.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "desktop-shell/shared-signin/src/context.hpp"
#include "desktop-shell/shared-signin/src/shared_dir.hpp"
#include "framework/tasks.hpp"
#include "platform/url/url.hpp"

namespace tivar::shell {

WatchedWindow watch_window(const fw::Window& window) {
  WatchedWindow main{window, std::make_shared<std::atomic<bool>>(true)};
  auto open = main.open;
  Status<> listening = fw::on_window_event(window, [open](fw::WindowEvent event) {
    if (event == fw::WindowEvent::destroyed) open->store(false);
  });
  // Runs after the listener is in place: a window already gone by then never tells it, so
  // ask the loop once whether it is still there.
  if (!listening.ok() || !fw::run_on_loop(window.app, [main] {
        auto now = fw::get_window(main.window.app, main.window.label);
        if (!now || now->id != main.window.id) main.open->store(false);
      })) {
    open->store(false);
  }
  return main;
}

bool check_signed_out_elsewhere(const WatchedWindow& main, const std::string& start_url) {
  std::int64_t stamp = signin::read_signed_out_at(signin::shared_dir());
  // A load, then a swap: not one step, so the watcher thread and a focus check that run at
  // the same moment may both act on one new stamp; the second only clears and navigates again.
  if (stamp <= signin::last_signed_out_seen.load()) return main.open->load();

  signin::last_signed_out_seen.exchange(stamp);
  signin::log_line("signed out elsewhere: clearing this app's cookies and showing the sign-in wall");
  (void)fw::clear_browsing_data(main.window);
  auto parsed = url::parse(start_url);
  if (!parsed) return fw::current_url(main.window).ok();
  return fw::navigate(main.window, url::href(*parsed)).ok();
}

void watch_signed_out_elsewhere(WatchedWindow main, std::string start_url) {
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  } while (check_signed_out_elsewhere(main, start_url));
}

void on_main_window_event(const WatchedWindow& main, const std::string& start_url, fw::WindowEvent event) {
  // Off the loop: there clearing the browsing data only starts, and the navigation after it
  // could still carry the old cookies.
  if (event == fw::WindowEvent::focused) {
    fw::spawn_blocking([main, start_url] { (void)check_signed_out_elsewhere(main, start_url); });
  }
}

void install_signed_out_elsewhere_checks(const fw::Window& main_window, const std::string& start_url) {
  WatchedWindow main = watch_window(main_window);
  // Only the loop being gone makes this fail, and then there is nothing left to watch.
  (void)fw::on_window_event(main_window, [main, start_url](fw::WindowEvent event) {
    on_main_window_event(main, start_url, event);
  });
  try {
    std::thread(watch_signed_out_elsewhere, main, start_url).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "failed to spawn the sign-in watcher thread: %s\n", e.what());
    std::abort();
  }
}

}  // namespace tivar::shell
