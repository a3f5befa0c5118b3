// The offline page's hook on a web view: error page, navigation completed, HTML string.
#include "framework/native_webview.hpp"

#include <cstring>

#include "framework/internal/app_state.hpp"
#include "framework/internal/native_webview_internal.hpp"
#include "framework/internal/window_internal.hpp"
#include "framework/web_error.hpp"

namespace tivar::fw {

namespace {

// An HTTP error answer to the page itself; those of its images, scripts and frames are the
// page's own business.
bool main_resource_failed(WebKitWebView* view) {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
  if (!response) return false;
  const char* scheme = g_uri_peek_scheme(webkit_uri_response_get_uri(response));
  if (!scheme || (std::strcmp(scheme, "http") != 0 && std::strcmp(scheme, "https") != 0)) return false;
  return webkit_uri_response_get_status_code(response) >= 400;
}

// The address that a document shown from a string with this base address commits under.
std::string own_html_uri(const std::string& base_uri) { return base_uri.empty() ? "about:blank" : base_uri; }

void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* web = static_cast<WebViewImpl*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    web->load_failed = false;
    web->load_failed_status = WebErrorStatus::unknown;
    web->http_error = false;
  } else if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(view);
    web->showing_own_html = web->own_html && uri && own_html_uri(web->own_html->base_uri) == uri;
    web->http_error = main_resource_failed(view);
  } else if (event == WEBKIT_LOAD_FINISHED) {
    // As on the other platform, an HTTP error completes as a failure of unknown kind.
    bool ok = !web->load_failed && !web->http_error;
    WebErrorStatus status = web->load_failed ? web->load_failed_status : WebErrorStatus::unknown;
    web->load_failed = false;
    web->load_failed_status = WebErrorStatus::unknown;
    web->http_error = false;
    if (ok) note_page_up(web->crashes, std::chrono::steady_clock::now());
    if (web->navigation_completed) {
      auto fn = web->navigation_completed;  // it may replace itself
      fn(ok, status);
    }
  }
}

gboolean load_failed_cb(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
  auto* web = static_cast<WebViewImpl*>(data);
  WebErrorStatus status = error ? web_error_status(error->domain, error->code) : WebErrorStatus::unknown;
  // A certificate failure seen a moment earlier says more than the generic error.
  if (!(web->load_failed && is_certificate_error(web->load_failed_status))) {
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

void on_navigation_completed(NativeWebView v, std::function<void(bool, WebErrorStatus)> fn) {
  v.impl->navigation_completed = std::move(fn);
}

void on_page_lost(NativeWebView v, std::function<void()> fn) { v.impl->page_lost = std::move(fn); }

void show_html(NativeWebView v, const std::string& html, const std::string& base_uri) {
  load_own_html(*v.impl, html, base_uri);
}

void load_own_html(WebViewImpl& web, const std::string& html, const std::string& base_uri) {
  web.own_html = OwnHtml{html, base_uri};
  webkit_web_view_load_html(web.view, html.c_str(), base_uri.empty() ? nullptr : base_uri.c_str());
}

}  // namespace tivar::fw
