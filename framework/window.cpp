// Windows: a GtkWindow holding one WebKitWebView, kept in the application's registry by id.
#include "framework/window.hpp"

#include <algorithm>
#include <future>

#include "framework/internal/app_internal.hpp"
#include "framework/internal/app_state.hpp"
#include "framework/internal/bridge.hpp"
#include "framework/internal/events_internal.hpp"
#include "framework/internal/external_schemes.hpp"
#include "framework/internal/native_webview_internal.hpp"
#include "framework/internal/web_process.hpp"
#include "framework/internal/window_internal.hpp"

namespace tivar::fw {

namespace {

Status<> with_rec(const Window& w, std::function<Status<>(WindowRec&)> fn) {
  App app = w.app;
  unsigned long long id = w.id;
  return on_loop_wait<Unit>(app, [app, id, fn = std::move(fn)]() -> Result<Unit> {
    WindowRec* rec = find_window(*app.s, id);
    if (!rec) return err(std::string("window not found"));
    return fn(*rec);
  });
}

gboolean focus_in_cb(GtkWidget*, GdkEvent*, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  auto listeners = rec->listeners;  // a listener may add another
  for (auto& l : listeners) l(WindowEvent::focused);
  return FALSE;
}

gboolean focus_out_cb(GtkWidget*, GdkEvent*, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  auto listeners = rec->listeners;
  for (auto& l : listeners) l(WindowEvent::unfocused);
  return FALSE;
}

gboolean window_state_cb(GtkWidget*, GdkEventWindowState* ev, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  rec->fullscreen = (ev->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  rec->maximized = (ev->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  return FALSE;
}

gboolean configure_cb(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  // Only the asked-for size ends the wait for it: the window manager's answer to an earlier
  // change (leaving full screen restores the old size) may come between a resize and the
  // centring that reads the pending size.
  if (event->width == rec->pending_width && event->height == rec->pending_height) {
    rec->pending_width = 0;
    rec->pending_height = 0;
  }
  return FALSE;
}

struct DestroyCtx {
  std::weak_ptr<AppState> app;
  unsigned long long id;
};

void window_destroy_cb(GtkWidget*, gpointer data) {
  auto* ctx = static_cast<DestroyCtx*>(data);
  auto s = ctx->app.lock();
  if (!s) return;
  auto it = s->windows.find(ctx->id);
  if (it == s->windows.end()) return;
  std::unique_ptr<WindowRec> rec = std::move(it->second);
  s->windows.erase(it);
  // The view may still emit load signals while it is torn down; they must not reach rec.
  g_signal_handlers_disconnect_by_data(rec->web.view, &rec->web);
  g_signal_handlers_disconnect_by_data(rec->web.view, rec.get());
  g_signal_handlers_disconnect_by_data(rec->window, rec.get());
  forget_page_listeners(*s, rec->id);
  g_cancellable_cancel(rec->cancellable);
  g_object_unref(rec->cancellable);
  for (auto& l : rec->listeners) l(WindowEvent::destroyed);
  // Like a browser: the application ends with its last window.
  if (s->windows.empty() && !s->cleaned_up) {
    s->exit_code = 0;
    g_main_loop_quit(s->loop);
  }
}

void destroy_ctx_free(gpointer data, GClosure*) { delete static_cast<DestroyCtx*>(data); }

}  // namespace

std::string app_page_url(const std::string& path) {
  std::string p = path;
  while (!p.empty() && p.front() == '/') p.erase(p.begin());
  return std::string(kAppScheme) + "://localhost/" + p;
}

WindowRec* find_window(AppState& s, unsigned long long id) {
  auto it = s.windows.find(id);
  return it == s.windows.end() ? nullptr : it->second.get();
}

Window window_handle(const App& app, const WindowRec& rec) { return Window{app, rec.label, rec.id}; }

Result<Window> build_window(const App& app, WindowSettings settings) {
  return on_loop_wait<Window>(app, [app, settings = std::move(settings)]() -> Result<Window> {
    AppState& s = *app.s;
    if (settings.label.empty()) return err(std::string("a window label must not be empty"));
    for (auto& [id, rec] : s.windows) {
      if (rec->label == settings.label) {
        return err("a window with the label `" + settings.label + "` already exists");
      }
    }
    auto rec = std::make_unique<WindowRec>();
    rec->id = s.next_window_id++;
    rec->label = settings.label;
    rec->cancellable = g_cancellable_new();

    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    if (settings.init_script) {
      WebKitUserScript* script = webkit_user_script_new(
          settings.init_script->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(ucm, script);
      webkit_user_script_unref(script);
    }
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s.web_context,
                                              "user-content-manager", ucm, nullptr));
    g_object_unref(ucm);
    rec->web.view = WEBKIT_WEB_VIEW(view);

    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    rec->window = GTK_WINDOW(win);
    gtk_window_set_title(rec->window, settings.title.c_str());
    gtk_window_set_default_size(rec->window, static_cast<int>(settings.width),
                                static_cast<int>(settings.height));
    if (settings.min_width || settings.min_height) {
      gtk_widget_set_size_request(view, settings.min_width ? static_cast<int>(*settings.min_width) : -1,
                                  settings.min_height ? static_cast<int>(*settings.min_height) : -1);
    }
    gtk_window_set_focus_on_map(rec->window, settings.focused);
    gtk_container_add(GTK_CONTAINER(win), view);

    WindowRec* raw = rec.get();
    g_signal_connect(win, "focus-in-event", G_CALLBACK(focus_in_cb), raw);
    g_signal_connect(win, "focus-out-event", G_CALLBACK(focus_out_cb), raw);
    g_signal_connect(win, "window-state-event", G_CALLBACK(window_state_cb), raw);
    g_signal_connect(win, "configure-event", G_CALLBACK(configure_cb), raw);
    g_signal_connect_data(win, "destroy", G_CALLBACK(window_destroy_cb),
                          new DestroyCtx{app.s, raw->id}, destroy_ctx_free, GConnectFlags{});
    s.windows.emplace(raw->id, std::move(rec));
    connect_bridge(app, *raw);
    connect_native_webview(*raw);
    connect_web_process_recovery(*raw);
    connect_external_schemes(*raw);

    if (settings.maximized) gtk_window_maximize(raw->window);
    gtk_widget_show(view);
    if (settings.visible) gtk_widget_show(win);
    if (settings.webview_focused) gtk_widget_grab_focus(view);

    std::string uri;
    if (auto* ext = std::get_if<ExternalUrl>(&settings.location)) {
      uri = ext->href;
    } else {
      uri = app_page_url(std::get<AppPage>(settings.location).path);
    }
    webkit_web_view_load_uri(raw->web.view, uri.c_str());
    return window_handle(app, *raw);
  });
}

std::optional<Window> get_window(const App& app, const std::string& label) {
  auto r = on_loop_wait<Window>(app, [app, label]() -> Result<Window> {
    for (auto& [id, rec] : app.s->windows) {
      if (rec->label == label) return window_handle(app, *rec);
    }
    return err(std::string());
  });
  if (!r.ok()) return std::nullopt;
  return std::move(r).value();
}

std::vector<Window> all_windows(const App& app) {
  auto r = on_loop_wait<std::vector<Window>>(app, [app]() -> Result<std::vector<Window>> {
    std::vector<Window> out;
    for (auto& [id, rec] : app.s->windows) out.push_back(window_handle(app, *rec));
    return out;
  });
  return r.ok() ? std::move(r).value() : std::vector<Window>{};
}

Status<> show(const Window& w) {
  return with_rec(w, [](WindowRec& r) -> Status<> {
    gtk_widget_show(GTK_WIDGET(r.window));
    return ok_status();
  });
}

Status<> focus(const Window& w) {
  return with_rec(w, [](WindowRec& r) -> Status<> {
    gtk_window_present(r.window);
    return ok_status();
  });
}

Status<> close(const Window& w) {
  return with_rec(w, [](WindowRec& r) -> Status<> {
    gtk_window_close(r.window);
    return ok_status();
  });
}

Status<> maximize(const Window& w) {
  return with_rec(w, [](WindowRec& r) -> Status<> {
    gtk_window_maximize(r.window);
    return ok_status();
  });
}

Status<> unmaximize(const Window& w) {
  return with_rec(w, [](WindowRec& r) -> Status<> {
    gtk_window_unmaximize(r.window);
    return ok_status();
  });
}

Status<> set_fullscreen(const Window& w, bool on) {
  return with_rec(w, [on](WindowRec& r) -> Status<> {
    if (on) {
      gtk_window_fullscreen(r.window);
    } else {
      gtk_window_unfullscreen(r.window);
    }
    return ok_status();
  });
}

Status<> set_decorations(const Window& w, bool on) {
  return with_rec(w, [on](WindowRec& r) -> Status<> {
    gtk_window_set_decorated(r.window, on);
    return ok_status();
  });
}

Status<> set_inner_size(const Window& w, double width, double height) {
  return with_rec(w, [width, height](WindowRec& r) -> Status<> {
    if (!(width >= 1) || !(height >= 1)) return err(std::string("invalid window size"));
    int w = static_cast<int>(width), h = static_cast<int>(height);
    gtk_window_resize(r.window, w, h);
    // The window never gets smaller than its web view's minimum.
    int min_w = -1, min_h = -1;
    gtk_widget_get_size_request(GTK_WIDGET(r.web.view), &min_w, &min_h);
    r.pending_width = std::max(w, min_w);
    r.pending_height = std::max(h, min_h);
    return ok_status();
  });
}

Status<> center(const Window& w) {
  return with_rec(w, [](WindowRec& r) -> Status<> {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(r.window));
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(r.window));
    GdkMonitor* mon = gdk ? gdk_display_get_monitor_at_window(display, gdk)
                          : gdk_display_get_primary_monitor(display);
    if (!mon) mon = gdk_display_get_monitor(display, 0);
    if (!mon) return err(std::string("no monitor to centre the window on"));
    GdkRectangle area;
    gdk_monitor_get_workarea(mon, &area);
    int width = r.pending_width, height = r.pending_height;
    if (width == 0 || height == 0) gtk_window_get_size(r.window, &width, &height);
    gtk_window_move(r.window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
    return ok_status();
  });
}

Result<std::string> current_url(const Window& w) {
  App app = w.app;
  unsigned long long id = w.id;
  return on_loop_wait<std::string>(app, [app, id]() -> Result<std::string> {
    WindowRec* rec = find_window(*app.s, id);
    if (!rec) return err(std::string("window not found"));
    const char* uri = webkit_web_view_get_uri(rec->web.view);
    if (!uri) return err(std::string("the web view has no address yet"));
    return std::string(uri);
  });
}

Status<> navigate(const Window& w, const std::string& href) {
  return with_rec(w, [href](WindowRec& r) -> Status<> {
    webkit_web_view_load_uri(r.web.view, href.c_str());
    return ok_status();
  });
}

namespace {

struct ClearCtx {
  std::shared_ptr<std::promise<Status<>>> done;
};

void clear_finished_cb(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ClearCtx> ctx(static_cast<ClearCtx*>(data));
  GError* error = nullptr;
  gboolean ok = webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
  Status<> st = ok_status();
  if (!ok) st = err(std::string(error ? error->message : "clearing the browsing data failed"));
  g_clear_error(&error);
  if (ctx->done) ctx->done->set_value(std::move(st));
}

}  // namespace

// From another thread this waits until the data is gone, so that a navigation asked for next
// cannot meet the old cookies; on the loop it only starts the clearing.
Status<> clear_browsing_data(const Window& w) {
  std::shared_ptr<std::promise<Status<>>> done;
  std::future<Status<>> finished;
  if (!on_loop_thread()) {
    done = std::make_shared<std::promise<Status<>>>();
    finished = done->get_future();
  }
  Status<> started = with_rec(w, [done](WindowRec& r) -> Status<> {
    WebKitWebsiteDataManager* dm = webkit_web_view_get_website_data_manager(r.web.view);
    webkit_website_data_manager_clear(dm, WEBKIT_WEBSITE_DATA_ALL, 0, r.cancellable, clear_finished_cb,
                                      new ClearCtx{done});
    return ok_status();
  });
  if (!started.ok() || !done) return started;
  try {
    return finished.get();
  } catch (const std::future_error&) {
    return err(std::string("the event loop is gone"));
  }
}

Status<> on_window_event(const Window& w, std::function<void(WindowEvent)> listener) {
  App app = w.app;
  unsigned long long id = w.id;
  bool queued = run_on_loop(app, [app, id, listener = std::move(listener)]() mutable {
    if (WindowRec* rec = find_window(*app.s, id)) rec->listeners.push_back(std::move(listener));
  });
  if (!queued) return err(std::string("the event loop is gone"));
  return ok_status();
}

namespace {

struct EvalCtx {
  std::function<void(Result<std::string>)> done;
};

void eval_finished_cb(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<EvalCtx> ctx(static_cast<EvalCtx*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    std::string msg = error ? error->message : "evaluation failed";
    g_clear_error(&error);
    ctx->done(err(msg));
    return;
  }
  char* text = jsc_value_to_string(value);
  std::string out = text ? text : "";
  g_free(text);
  g_object_unref(value);
  ctx->done(out);
}

}  // namespace

void evaluate_js(const Window& w, std::string script,
                 std::function<void(Result<std::string>)> done) {
  App app = w.app;
  unsigned long long id = w.id;
  bool queued = run_on_loop(app, [app, id, script = std::move(script), done]() mutable {
    WindowRec* rec = find_window(*app.s, id);
    if (!rec) {
      done(err(std::string("window not found")));
      return;
    }
    webkit_web_view_call_async_javascript_function(rec->web.view, script.data(),
                                                   static_cast<gssize>(script.size()), nullptr,
                                                   nullptr, nullptr, rec->cancellable,
                                                   eval_finished_cb, new EvalCtx{std::move(done)});
  });
  if (!queued) done(err(std::string("the event loop is gone")));
}

Result<std::string> evaluate_js_wait(const Window& w, std::string body, std::chrono::milliseconds limit) {
  if (on_loop_thread()) return err(std::string("evaluate_js_wait would block the event loop"));
  auto promise = std::make_shared<std::promise<Result<std::string>>>();
  auto future = promise->get_future();
  evaluate_js(w, std::move(body), [promise](Result<std::string> r) { promise->set_value(std::move(r)); });
  if (future.wait_for(limit) != std::future_status::ready) {
    return err("the page gave no answer within " + std::to_string(limit.count()) + " ms");
  }
  try {
    return future.get();
  } catch (const std::future_error&) {
    return err(std::string("the event loop is gone"));
  }
}

}  // namespace tivar::fw
