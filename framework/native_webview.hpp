// What the shell may do to a window's web view beyond the common operations, without seeing
// the engine: the offline page's hook.
#pragma once

#include <functional>
#include <string>

#include "framework/web_error.hpp"
#include "framework/window.hpp"
#include "platform/result.hpp"

namespace tivar::fw {

struct WebViewImpl;

// Valid on the loop thread inside the closure given to with_native_webview and inside the
// callbacks registered on it, which end with the web view.
struct NativeWebView {
  WebViewImpl* impl;
};

// Queues `fn` to run once on the loop thread with the window's web view. Fails at once when
// the loop is gone; a window closed before the closure runs drops it.
Status<> with_native_webview(const Window& w, std::function<void(NativeWebView)> fn);

// Off: a failed navigation shows nothing of the engine's own error page.
void set_error_page_enabled(NativeWebView v, bool enabled);

// Called after each top-level navigation completes: ok (status unknown), or not with its
// status. A page answered with an HTTP status of 400 or above is not ok, with status unknown;
// a navigation the engine refuses by its policy is operation_canceled. Replaces any earlier
// listener.
void on_navigation_completed(NativeWebView v, std::function<void(bool ok, WebErrorStatus status)> fn);

// Every web view shows its page again when its web process ends abnormally, a few times in
// a row (crash_streak.hpp); past that `fn` runs instead, and without it the view goes blank.
// Replaces any earlier listener.
void on_page_lost(NativeWebView v, std::function<void()> fn);

// Shows `html` as the content of the web view; `base_uri` resolves its relative links. After
// a crash of the web process it is shown again, as long as it is what the view shows.
void show_html(NativeWebView v, const std::string& html, const std::string& base_uri);

}  // namespace tivar::fw
