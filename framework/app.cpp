// Application lifecycle: build, the GTK main loop, exit, and closures queued onto the loop.
#include "framework/app.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "framework/internal/app_internal.hpp"
#include "framework/internal/app_state.hpp"
#include "framework/internal/embedded_pages.hpp"
#include "framework/internal/extension_dir.hpp"
#include "framework/internal/manifest_glue.hpp"
#include "framework/internal/page_api_script.hpp"
#ifdef TIVAR_PRELOAD_SANITIZER_RUNTIME
#include "framework/internal/sanitizer_preload.hpp"
#endif
#include "manifest/app_manifest.hpp"

namespace tivar::fw {

namespace {

// The loop is the default GLib context on the thread that built the application.
std::atomic<std::thread::id> g_loop_thread{};

struct Queued {
  std::function<void()> fn;
};

gboolean queued_cb(gpointer data) {
  static_cast<Queued*>(data)->fn();
  return G_SOURCE_REMOVE;
}

void queued_free(gpointer data) { delete static_cast<Queued*>(data); }

gboolean setup_cb(gpointer data) {
  App app{*static_cast<std::shared_ptr<AppState>*>(data)};
  SetupFn setup = std::move(app.s->setup);
  app.s->setup = nullptr;
  if (setup) {
    Status<> st = setup(app);
    if (!st.ok()) {
      std::fprintf(stderr, "error while running tivar desktop shell: %s\n", st.error().c_str());
      std::abort();
    }
  }
  return G_SOURCE_REMOVE;
}

void setup_data_free(gpointer data) { delete static_cast<std::shared_ptr<AppState>*>(data); }

GdkPixbuf* icon_pixbuf(const IconPixels& icon) {
  if (icon.width == 0 || icon.height == 0 || icon.size < std::size_t{icon.width} * icon.height * 4) {
    return nullptr;
  }
  GBytes* bytes = g_bytes_new(icon.rgba, icon.size);
  GdkPixbuf* pb = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                            static_cast<int>(icon.width),
                                            static_cast<int>(icon.height),
                                            static_cast<int>(icon.width * 4));
  g_bytes_unref(bytes);
  return pb;
}

}  // namespace

AppBuilder app_builder() { return AppBuilder{}; }

Result<App> build_app(AppBuilder builder, manifest::AppManifest manifest) {
  if (!gtk_init_check(nullptr, nullptr)) return err(std::string("cannot open the display"));
  auto s = std::make_shared<AppState>();
  s->invoke_handler = std::move(builder.invoke_handler);
  s->reads_json_text = std::move(builder.reads_json_text);
  s->setup = std::move(builder.setup);
  s->manifest = std::make_shared<manifest::AppManifest>(std::move(manifest));
  s->context = g_main_context_default();
  s->loop = g_main_loop_new(s->context, FALSE);
  s->loop_thread = std::this_thread::get_id();
  g_loop_thread = s->loop_thread;

  auto dir = web_extension_dir();
  if (!dir.ok()) return err(dir.error());
  // The web view's data (cookies included, kept across runs) lives under the identifier.
  const std::string id = manifest_identifier(*s->manifest);
  char* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
  char* cache_dir = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
  char* cookies = g_build_filename(data_dir, "cookies.sqlite", nullptr);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
#ifdef TIVAR_PRELOAD_SANITIZER_RUNTIME
  preload_sanitizer_runtime_in_children();
#endif
  s->web_context = webkit_web_context_new_with_website_data_manager(data);
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(s->web_context), cookies,
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_object_unref(data);
  g_free(cookies);
  g_free(cache_dir);
  g_free(data_dir);
  webkit_web_context_set_web_extensions_directory(s->web_context, dir->c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      s->web_context, g_variant_new_string(manifest_exposes_page_api(*s->manifest) ? page_api_script().c_str() : ""));
  register_embedded_pages(*s);

  if (GdkPixbuf* pb = icon_pixbuf(manifest_icon(*s->manifest))) {
    gtk_window_set_default_icon(pb);
    g_object_unref(pb);
  }
  return App{s};
}

void run_app(App app) {
  AppState& s = *app.s;
  // Queued, not called: setup runs once the loop is running, before anything else queued.
  GSource* src = g_idle_source_new();
  g_source_set_priority(src, G_PRIORITY_HIGH);
  g_source_set_callback(src, setup_cb, new std::shared_ptr<AppState>(app.s), setup_data_free);
  g_source_attach(src, s.context);
  g_source_unref(src);
  g_main_loop_run(s.loop);
  // From here on, work asked of the loop fails at once instead of waiting for it.
  s.loop_alive = false;
  cleanup_before_exit(app);
  std::fflush(nullptr);
  // Worker threads may still run; leave without static destructors under their feet.
  _exit(s.exit_code.load());
}

bool request_exit(const App& app, int code) {
  if (!app.s->loop_alive) return false;
  app.s->exit_code = code;
  std::weak_ptr<AppState> weak = app.s;
  return run_on_loop(app, [weak]() {
    if (auto s = weak.lock()) g_main_loop_quit(s->loop);
  });
}

void cleanup_before_exit(const App& app) {
  if (!on_loop_thread()) {
    (void)on_loop_wait<Unit>(app, [app]() -> Result<Unit> {
      cleanup_before_exit(app);
      return Unit{};
    });
    return;
  }
  AppState& s = *app.s;
  if (s.cleaned_up) return;
  s.cleaned_up = true;
  std::vector<GtkWindow*> open;
  for (auto& [id, rec] : s.windows) open.push_back(rec->window);
  for (GtkWindow* w : open) gtk_widget_destroy(GTK_WIDGET(w));
  s.native_listeners.clear();
  s.page_listeners.clear();
}

bool run_on_loop(const App& app, std::function<void()> fn) {
  if (!app.s || !app.s->loop_alive) return false;
  GSource* src = g_idle_source_new();
  g_source_set_priority(src, G_PRIORITY_DEFAULT);
  g_source_set_callback(src, queued_cb, new Queued{std::move(fn)}, queued_free);
  g_source_attach(src, app.s->context);
  g_source_unref(src);
  return true;
}

bool on_loop_thread() { return g_loop_thread.load() == std::this_thread::get_id(); }

const manifest::AppManifest& app_manifest(const App& app) { return *app.s->manifest; }

bool manage_erased(const App& app, std::type_index type, std::shared_ptr<void> value) {
  std::lock_guard lock(app.s->state_mu);
  return app.s->state.emplace(type, std::move(value)).second;
}

std::shared_ptr<void> state_erased(const App& app, std::type_index type) {
  std::lock_guard lock(app.s->state_mu);
  auto it = app.s->state.find(type);
  return it == app.s->state.end() ? nullptr : it->second;
}

}  // namespace tivar::fw
