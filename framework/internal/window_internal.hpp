// The window registry as the framework's other files reach it, on the loop thread.
#pragma once

#include "framework/app.hpp"
#include "framework/window.hpp"

namespace tivar::fw {

struct AppState;
struct WindowRec;

// Nothing once the window is gone.
WindowRec* find_window(AppState& s, unsigned long long id);
Window window_handle(const App& app, const WindowRec& rec);

}  // namespace tivar::fw
