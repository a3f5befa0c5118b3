// When a web view's web process ends abnormally, the view shows its page again: the same
// address (a fresh load, which also puts the page API and the init scripts back), or the
// document it was showing from a string. See crash_streak.hpp for when it stops.
#include "framework/internal/web_process.hpp"

#include <cstdio>

#include "framework/internal/app_state.hpp"
#include "framework/internal/native_webview_internal.hpp"

namespace tivar::fw {

namespace {

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "ended on request";
  }
  return "ended";
}

void show_again(WebViewImpl& web) {
  if (web.showing_own_html && web.own_html) {
    load_own_html(web, web.own_html->html, web.own_html->base_uri);
    return;
  }
  // A load, not a reload: after a crash a reload is served from the engine's cache.
  if (const char* uri = webkit_web_view_get_uri(web.view); uri && *uri) webkit_web_view_load_uri(web.view, uri);
}

void fall_back(WebViewImpl& web) {
  if (web.page_lost) {
    auto fn = web.page_lost;  // it may replace itself
    fn();
    return;
  }
  load_own_html(web, "<!doctype html><title></title>", "about:blank");
}

void web_process_terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  const char* how = reason_text(reason);
  // Only this process ends a web process on request, and it never does so by mistake.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
    std::fprintf(stderr, "window %s: the page's web process %s\n", rec->label.c_str(), how);
    return;
  }
  WebViewImpl& web = rec->web;
  switch (after_crash(web.crashes, std::chrono::steady_clock::now(), web.showing_own_html)) {
    case AfterCrash::reload:
      std::fprintf(stderr, "window %s: the page's web process %s; showing the page again (%d of %d)\n",
                   rec->label.c_str(), how, web.crashes.crashes, kCrashReloads);
      show_again(web);
      return;
    case AfterCrash::fall_back:
      std::fprintf(stderr, "window %s: the page's web process %s again; giving up on the page\n", rec->label.c_str(),
                   how);
      fall_back(web);
      return;
    case AfterCrash::stay:
      std::fprintf(stderr, "window %s: the page's web process %s again; leaving the window as it is\n",
                   rec->label.c_str(), how);
      return;
  }
}

}  // namespace

void connect_web_process_recovery(WindowRec& rec) {
  g_signal_connect(rec.web.view, "web-process-terminated", G_CALLBACK(web_process_terminated_cb), &rec);
}

}  // namespace tivar::fw
