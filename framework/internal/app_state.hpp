// What the application holds. Fields marked "loop" are touched on the loop thread only; the
// rest say how they are guarded.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "framework/app.hpp"
#include "framework/events.hpp"
#include "framework/internal/crash_streak.hpp"
#include "framework/web_error.hpp"
#include "framework/window.hpp"

namespace tivar::fw {

// A document that the web view shows from a string, not from an address.
struct OwnHtml {
  std::string html;
  std::string base_uri;
};

struct WebViewImpl {
  WebKitWebView* view = nullptr;
  bool error_page_enabled = true;
  std::function<void(bool, WebErrorStatus)> navigation_completed;
  std::function<void()> page_lost;
  bool load_failed = false;  // set by load-failed, read at load-finished
  WebErrorStatus load_failed_status = WebErrorStatus::unknown;
  bool http_error = false;  // the committed main resource answered 400 or above
  std::optional<OwnHtml> own_html;  // the last one asked for
  bool showing_own_html = false;    // it is what the last commit put up
  CrashStreak crashes;
  // A hand-off to another program without a user gesture is allowed once until the user
  // next presses a key or a button in the window.
  bool gestureless_handoff_spent = false;
};

struct WindowRec {
  unsigned long long id = 0;
  std::string label;
  GtkWindow* window = nullptr;
  WebViewImpl web;
  GCancellable* cancellable = nullptr;  // work that outlives a call is bound to it
  std::vector<std::function<void(WindowEvent)>> listeners;
  bool fullscreen = false;
  bool maximized = false;
  // A resize asked for and not yet configured: centring must use it, not the old size.
  int pending_width = 0;
  int pending_height = 0;
};

struct PageListener {
  unsigned long long window_id;
  std::string event;
  std::uint64_t handler;
};

struct AppState {
  InvokeHandler invoke_handler;
  ReadsJsonText reads_json_text;
  SetupFn setup;
  std::shared_ptr<manifest::AppManifest> manifest;

  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread::id loop_thread;
  std::atomic<bool> loop_alive{true};
  std::atomic<int> exit_code{0};
  bool cleaned_up = false;  // loop

  WebKitWebContext* web_context = nullptr;

  std::map<unsigned long long, std::unique_ptr<WindowRec>> windows;  // loop
  unsigned long long next_window_id = 1;                              // loop

  std::mutex state_mu;
  std::unordered_map<std::type_index, std::shared_ptr<void>> state;  // state_mu

  std::map<std::uint64_t, std::pair<std::string, EventListener>> native_listeners;  // loop
  std::uint64_t next_listener_id = 1;                                              // loop
  std::vector<PageListener> page_listeners;                                        // loop
};

}  // namespace tivar::fw
