// The application: builder, event loop, exit, closures on the loop and the state registry.
// An `App` is a cheap copyable handle; every function here may be called from any thread
// unless it says otherwise.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <typeindex>

#include "platform/result.hpp"

namespace tivar::manifest {
struct AppManifest;
}

namespace tivar::fw {

struct AppState;
struct Call;

struct App {
  std::shared_ptr<AppState> s;
};

// Returns true when it served the name (it answers the call itself, now or later); false
// leaves the call unanswered and the framework answers "Command {} not found".
using InvokeHandler = std::function<bool(Call& call)>;
// Runs once on the loop thread when the loop starts, before any window. An error is fatal.
using SetupFn = std::function<Status<>(App app)>;

// The shell's commands that get their arguments as unread JSON text (JsonText).
using ReadsJsonText = std::function<bool(std::string_view command)>;

struct AppBuilder {
  InvokeHandler invoke_handler;
  SetupFn setup;
  ReadsJsonText reads_json_text;
};

AppBuilder app_builder();

// Main thread only. Initialises GTK and the web context (own-page scheme, web extension).
Result<App> build_app(AppBuilder builder, manifest::AppManifest manifest);

// Main thread only. Runs the GTK main loop; when it ends, runs the clean-up and exits the
// process with the loop's exit code. Never returns.
[[noreturn]] void run_app(App app);

// Asks the loop to end with `code`. False when the loop is already gone.
bool request_exit(const App& app, int code);

// Closes every window and drops the pending work of the framework; idempotent. run_app
// calls it itself before exiting.
void cleanup_before_exit(const App& app);

// Queues `fn` onto the loop thread. False when the loop is already gone (fn is dropped).
bool run_on_loop(const App& app, std::function<void()> fn);

// True on the thread that runs the loop.
bool on_loop_thread();

const manifest::AppManifest& app_manifest(const App& app);

// State registry by type. A second value of one type leaves the first in place (false).
bool manage_erased(const App& app, std::type_index type, std::shared_ptr<void> value);
std::shared_ptr<void> state_erased(const App& app, std::type_index type);

template <class T>
bool manage(const App& app, std::shared_ptr<T> value) {
  return manage_erased(app, typeid(T), std::static_pointer_cast<void>(std::move(value)));
}

template <class T>
std::shared_ptr<T> state(const App& app) {
  return std::static_pointer_cast<T>(state_erased(app, typeid(T)));
}

}  // namespace tivar::fw
