// The offline page's hook on a web view: error page, navigation completed, HTML string.
#include "framework/native_webview.hpp"

#include "framework/app_state.hpp"
#include "framework/web_error.hpp"

namespace tivar::fw {

namespace {

void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* web = static_cast<WebViewImpl*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    web->load_failed = false;
    web->load_failed_status = 0;
  } else if (event == WEBKIT_LOAD_FINISHED) {
    bool ok = !web->load_failed;
    int status = web->load_failed_status;
    web->load_failed = false;
    web->load_failed_status = 0;
    if (web->navigation_completed) {
      auto fn = web->navigation_completed;  // it may replace itself
      fn(ok, ok ? 0 : status);
    }
  }
}

gboolean load_failed_cb(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
  auto* web = static_cast<WebViewImpl*>(data);
  int status = error ? web_error_status(error->domain, error->code) : 0;
  // A certificate failure seen a moment earlier says more than the generic error.
  if (!(web->load_failed && web->load_failed_status >= 1 && web->load_failed_status <= 5)) {
    web->load_failed_status = status;
  }
  web->load_failed = true;
  return web->error_page_enabled ? FALSE : TRUE;
}

gboolean load_failed_tls_cb(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags errors,
                            gpointer data) {
  auto* web = static_cast<WebViewImpl*>(data);
  web->load_failed = true;
  web->load_failed_status = web_error_status_for_tls(errors);
  return FALSE;
}

}  // namespace

void connect_native_webview(WindowRec& rec) {
  g_signal_connect(rec.web.view, "load-changed", G_CALLBACK(load_changed_cb), &rec.web);
  g_signal_connect(rec.web.view, "load-failed", G_CALLBACK(load_failed_cb), &rec.web);
  g_signal_connect(rec.web.view, "load-failed-with-tls-errors", G_CALLBACK(load_failed_tls_cb),
                   &rec.web);
}

Status<> with_native_webview(const Window& w, std::function<void(NativeWebView)> fn) {
  App app = w.app;
  unsigned long long id = w.id;
  bool queued = run_on_loop(app, [app, id, fn = std::move(fn)]() {
    if (WindowRec* rec = find_window(*app.s, id)) fn(NativeWebView{&rec->web});
  });
  if (!queued) return err(std::string("the event loop is gone"));
  return ok_status();
}

void set_error_page_enabled(NativeWebView v, bool enabled) { v.impl->error_page_enabled = enabled; }

void on_navigation_completed(NativeWebView v, std::function<void(bool, int)> fn) {
  v.impl->navigation_completed = std::move(fn);
}

void show_html(NativeWebView v, const std::string& html, const std::string& base_uri) {
  webkit_web_view_load_html(v.impl->view, html.c_str(), base_uri.empty() ? nullptr : base_uri.c_str());
}

}  // namespace tivar::fw
