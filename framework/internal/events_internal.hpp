// Page listeners as the framework's commands and windows keep them, on the loop thread.
#pragma once

#include <string>

namespace tivar::fw {

struct AppState;

// Runs the pages' listeners of `event` in every window that has one.
void dispatch_to_pages(AppState& s, const std::string& event, const std::string& payload_json);
// A window's document is gone, and with it the listeners it registered.
void forget_page_listeners(AppState& s, unsigned long long window_id);

}  // namespace tivar::fw
