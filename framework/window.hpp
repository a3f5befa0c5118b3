// Windows and their web views, found by label. A `Window` is a copyable value usable from
// any thread: operations from other threads hop to the loop and wait for its answer.
// Errors are display texts.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/app.hpp"
#include "platform/result.hpp"

namespace tivar::fw {

struct Window {
  App app;
  std::string label;
  unsigned long long id = 0;  // distinguishes a closed window from a new one of the same label
};

// An external address, already parsed and serialised by the caller.
struct ExternalUrl {
  std::string href;
};
// A path in the manifest's asset table, e.g. "index.html"; served as tivar://localhost/<path>.
struct AppPage {
  std::string path;
};
using Location = std::variant<ExternalUrl, AppPage>;

struct WindowSettings {
  std::string label;
  Location location = AppPage{"index.html"};
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  bool maximized = false;
  bool visible = true;
  bool focused = true;
  bool webview_focused = true;
  // Main frame only, at document start, after the framework's page API.
  std::optional<std::string> init_script;
};

// The scheme of own pages, and the address of an asset path under it.
inline constexpr const char* kAppScheme = "tivar";
std::string app_page_url(const std::string& path);

// Label must be unique among open windows.
Result<Window> build_window(const App& app, WindowSettings settings);
std::optional<Window> get_window(const App& app, const std::string& label);
std::vector<Window> all_windows(const App& app);

Status<> show(const Window& w);
Status<> focus(const Window& w);
Status<> close(const Window& w);
Status<> maximize(const Window& w);
Status<> unmaximize(const Window& w);
Status<> set_fullscreen(const Window& w, bool on);
Status<> set_decorations(const Window& w, bool on);
Status<> set_inner_size(const Window& w, double width, double height);  // logical pixels
Status<> center(const Window& w);

// The web view's current address; fails once the window is gone.
Result<std::string> current_url(const Window& w);
Status<> navigate(const Window& w, const std::string& href);
// Every kind of website data of the web view's data manager. From another thread it returns
// once the data is gone; on the loop thread once the clearing has started.
Status<> clear_browsing_data(const Window& w);

enum class WindowEvent { focused, unfocused, destroyed };
// Queued onto the loop; fails at once only when the loop is gone.
Status<> on_window_event(const Window& w, std::function<void(WindowEvent)> listener);

// Runs `body` as the body of an async function in the main frame of the window's page; `done`
// gets its (awaited) return value as String(value), or the error, on the loop thread. For
// tests and diagnostics.
void evaluate_js(const Window& w, std::string body,
                 std::function<void(Result<std::string>)> done);
// The same from another thread, waiting for the answer at most `limit`: WebKit may drop an
// evaluation that meets a navigation of the page, and the caller should not wait for ever.
Result<std::string> evaluate_js_wait(const Window& w, std::string body,
                                     std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace tivar::fw
