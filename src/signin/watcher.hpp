// Following a sign-out everywhere made by any desktop app of the platform: when the shared
// sign-out stamp is newer than the last one acted on, the main window drops its browsing data
// and goes back to the start address, where the panel asks for a sign-in.
#pragma once

#include <string>

#include "framework/window.hpp"

namespace tivar::shell {

// False once the main window is gone (its address cannot be read, or it takes no navigation).
bool check_signed_out_elsewhere(const fw::Window& window, const std::string& start_url);

// The watcher thread: a check every 1.5 s, the first 1.5 s after the start, until one fails.
void watch_signed_out_elsewhere(fw::Window window, std::string start_url);

// The main window's event hook: a check each time it gains focus.
void on_main_window_event(const fw::Window& window, const std::string& start_url, fw::WindowEvent event);

// Registers the hook and starts the detached watcher thread; a thread that cannot start is fatal.
void install_signed_out_elsewhere_checks(const fw::Window& main_window, const std::string& start_url);

}  // namespace tivar::shell
