// Following a sign-out everywhere made by any desktop app of the platform: when the shared
// sign-out stamp is newer than the last one acted on, the main window drops its browsing data
// and goes back to the start address, where the panel asks for a sign-in.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "framework/window.hpp"

namespace tivar::shell {

// The main window as the checks see it. `open` is what reading its address would tell, kept
// by the loop as it happens (cleared when the window is destroyed, which the end of the loop
// does too), so that a check whose stamp is not newer need not wake the loop to ask.
struct WatchedWindow {
  fw::Window window;
  std::shared_ptr<std::atomic<bool>> open;
};

// Starts keeping `open` of a window the loop still has.
WatchedWindow watch_window(const fw::Window& window);

// False once the main window is gone (it is no longer open, or it takes no navigation).
bool check_signed_out_elsewhere(const WatchedWindow& main, const std::string& start_url);

// The watcher thread: a check every 1.5 s, the first 1.5 s after the start, until one fails.
void watch_signed_out_elsewhere(WatchedWindow main, std::string start_url);

// The main window's event hook: a check each time it gains focus.
void on_main_window_event(const WatchedWindow& main, const std::string& start_url, fw::WindowEvent event);

// Registers the hook and starts the detached watcher thread; a thread that cannot start is fatal.
void install_signed_out_elsewhere_checks(const fw::Window& main_window, const std::string& start_url);

}  // namespace tivar::shell
