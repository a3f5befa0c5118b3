// A real WebKitGTK window under the sandbox's Xvfb loads the app origin over trusted TLS,
// and a page's own fetch reaches the report endpoint: the path every e2e test relies on.
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "tests/fixtures/standin.hpp"
#include "tivar/config.hpp"

namespace {

struct Load {
  GMainLoop* loop = nullptr;
  bool finished = false;
  std::string failure;
  guint give_up = 0;
};

// The signal comes several times during a load, and only the last stage ends the loop. WebKit
// sends that stage after a failed load too, so finished alone does not mean success and the test
// checks failure as well.
void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* load = static_cast<Load*>(data);
  if (event == WEBKIT_LOAD_FINISHED) {
    load->finished = true;
    g_main_loop_quit(load->loop);
  }
}

// Only notes the reason and leaves the loop running, since the finished event still follows. FALSE
// lets WebKit go on with its own handling.
gboolean load_failed_cb(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                        gpointer data) {
  static_cast<Load*>(data)->failure = std::string(uri) + ": " + error->message;
  return FALSE;
}

gboolean tls_failed_cb(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags flags,
                       gpointer data) {
  static_cast<Load*>(data)->failure = std::string(uri) + ": TLS flags " + std::to_string(flags);
  return FALSE;
}

gboolean give_up_cb(gpointer data) {
  auto* load = static_cast<Load*>(data);
  // Returning G_SOURCE_REMOVE destroys the timer, so its id is cleared to keep the test from
  // removing it a second time.
  load->give_up = 0;
  g_main_loop_quit(load->loop);
  return G_SOURCE_REMOVE;
}

// Runs the main loop's pending work until `done`, for at most 30 seconds.
bool pump_until(const std::function<bool()>& done) {
  return tivar::standin::wait_until(
      [&] {
        // FALSE means no blocking: the loop handles what is ready and stops. Without these turns
        // the web view's events would not be handled, and the condition could stay false until the
        // deadline.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return done();
      },
      std::chrono::seconds(30), std::chrono::milliseconds(10));
}

TEST(WebKitInSandbox, LoadsTheAppOriginOverTrustedTls) {
  // The last argument, 0, keeps a value that is already set in the environment.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  ASSERT_TRUE(tivar::standin::clear_log().ok());

  Load load;
  load.loop = g_main_loop_new(nullptr, FALSE);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(load_changed_cb), &load);
  g_signal_connect(view, "load-failed", G_CALLBACK(load_failed_cb), &load);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(tls_failed_cb), &load);
  gtk_widget_show_all(window);

  std::string url = std::string(tivar::config::kAppOrigin) + "/app/pelk?standalone=1";
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  load.give_up = g_timeout_add_seconds(60, give_up_cb, &load);
  g_main_loop_run(load.loop);
  // A timer left pending would fire during the later waiting, with a pointer to this test's state.
  if (load.give_up != 0) g_source_remove(load.give_up);
  EXPECT_TRUE(load.failure.empty()) << load.failure;
  ASSERT_TRUE(load.finished);
  // The title reaches the UI process a moment after the load has finished.
  auto title = [&] {
    // The title is null as long as the page has none.
    const char* t = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
    return std::string(t ? t : "");
  };
  // The result is not needed, because the check that follows prints the actual title when the wait
  // runs out.
  pump_until([&] { return title() == "pelk"; });
  EXPECT_EQ(title(), "pelk");

  // The page reports back as e2e panel pages do.
  webkit_web_view_evaluate_javascript(
      WEBKIT_WEB_VIEW(view), "fetch('/__report/webkit', {method: 'POST', body: document.title})",
      -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(pump_until(
      [] { return !tivar::standin::requests_to("POST", "/__report/webkit").empty(); }));
  auto report = tivar::standin::requests_to("POST", "/__report/webkit").front();
  EXPECT_EQ(report.body, "pelk");
  // The browser adds this header to the page's POST by itself, so it shows which origin the page
  // really ran under.
  EXPECT_EQ(report.header("origin"), tivar::config::kAppOrigin);

  gtk_widget_destroy(window);
  g_main_loop_unref(load.loop);
}

}  // namespace
