// The framework's own commands ("plugin:{module}|{command}"): events, app facts, paths and the
// window and web-view queries. Menus, trays, images and resources do not exist in this shell.
#include "framework/internal/core_commands.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "framework/events.hpp"
#include "framework/internal/app_state.hpp"
#include "framework/internal/events_internal.hpp"
#include "framework/internal/manifest_glue.hpp"
#include "framework/invoke.hpp"

namespace tivar::fw {

namespace {

using nlohmann::json;

// Answered by app|framework_version; the application's own version comes from the manifest
// instead.
inline constexpr const char* kFrameworkVersion = "1.0.0";

// Sends the one reply for a handler that produced a Result, so such a handler must not reply
// itself.
void answer(Call& c, Result<json> r) {
  if (r.ok()) {
    reply_ok(c.reply, std::move(r).value());
  } else {
    reply_error(c.reply, r.error());
  }
}

// Accepts letters, digits and - / : _ only, so "app:file/open" passes while "app.open" and an
// empty name do not.
bool valid_event_name(const std::string& name) {
  if (name.empty()) return false;
  // The loop variable is unsigned because std::isalnum is undefined for negative values, which
  // bytes of 0x80 and up would be in a signed char.
  for (unsigned char ch : name) {
    if (!(std::isalnum(ch) || ch == '-' || ch == '/' || ch == ':' || ch == '_')) return false;
  }
  return true;
}

// event
void event_listen(Call& c) {
  auto event = arg_string(c, "event");
  if (!event.ok()) return reply_error(c.reply, event.error());
  auto handler = arg_u64(c, "handler");
  if (!handler.ok()) return reply_error(c.reply, handler.error());
  if (!valid_event_name(*event)) return reply_error(c.reply, "invalid event name `" + *event + "`");
  // Registered only after all arguments have passed, so a refused call leaves the list unchanged.
  // The page's handler number doubles as the event id: it is the answer here and what
  // event_unlisten expects back as eventId.
  c.app.s->page_listeners.push_back(PageListener{c.window.id, *event, *handler});
  reply_ok(c.reply, *handler);
}

void event_unlisten(Call& c) {
  auto event = arg_string(c, "event");
  if (!event.ok()) return reply_error(c.reply, event.error());
  auto id = arg_u64(c, "eventId");
  if (!id.ok()) return reply_error(c.reply, id.error());
  // Window, event and number must all match, so a page can remove only listeners of its own
  // window. Repeated registrations go together, and an id that matches nothing still gets a null
  // answer.
  std::erase_if(c.app.s->page_listeners, [&](const PageListener& l) {
    return l.window_id == c.window.id && l.event == *event && l.handler == *id;
  });
  reply_ok(c.reply, nullptr);
}

void event_emit(Call& c) {
  auto event = arg_string(c, "event");
  if (!event.ok()) return reply_error(c.reply, event.error());
  if (!valid_event_name(*event)) return reply_error(c.reply, "invalid event name `" + *event + "`");
  // Taken out of the call rather than copied: the call is done with it.
  json payload = nullptr;
  // The call may carry raw bytes or unread JSON text instead of parsed arguments; then, or when
  // the key is absent, the event goes out with a null payload.
  if (auto* args = std::get_if<json>(&c.payload); args && args->is_object()) {
    if (auto it = args->find("payload"); it != args->end()) payload = std::move(*it);
  }
  emit(c.app, *event, std::move(payload));
  reply_ok(c.reply, nullptr);
}

void event_emit_to(Call& c) {
  auto event = arg_string(c, "event");
  if (!event.ok()) return reply_error(c.reply, event.error());
  auto target = arg_json(c, "target");
  if (!target.ok()) return reply_error(c.reply, target.error());
  std::string label;
  // The target may be a bare label or an object with a string `label`, so "main" and {"label":
  // "main"} select the same window.
  if (target->is_string()) {
    label = target->get<std::string>();
  } else if (target->is_object() && target->contains("label") && (*target)["label"].is_string()) {
    label = (*target)["label"].get<std::string>();
  } else {
    return reply_error(c.reply, "invalid args `target` for command `" + c.command + "`: expected a label");
  }
  auto payload = arg_json(c, "payload");
  // A missing payload is sent as null. The text is made once, outside the loop, and reused for
  // each window that matches.
  std::string text = (payload.ok() ? *payload : json(nullptr)).dump();
  AppState& s = *c.app.s;
  for (auto& [id, rec] : s.windows) {
    if (rec->label != label) continue;
    // dispatch_to_pages is given the whole state and no window, so the shared listener list is cut
    // down to this window's entries for the duration of the call and then restored. The restore
    // must follow the dispatch, or the other windows would lose their listeners.
    std::vector<PageListener> keep = s.page_listeners;
    std::erase_if(s.page_listeners, [&, id = id](const PageListener& l) { return l.window_id != id; });
    dispatch_to_pages(s, *event, text);
    s.page_listeners = std::move(keep);
  }
  // A label that matches no window is not an error; the caller gets the same null.
  reply_ok(c.reply, nullptr);
}

// app
void app_version(Call& c) { reply_ok(c.reply, manifest_version(*c.app.s->manifest)); }
void app_name(Call& c) { reply_ok(c.reply, manifest_name(*c.app.s->manifest)); }
void app_identifier(Call& c) { reply_ok(c.reply, manifest_identifier(*c.app.s->manifest)); }
void app_framework_version(Call& c) { reply_ok(c.reply, kFrameworkVersion); }
void app_bundle_type(Call& c) { reply_ok(c.reply, nullptr); }
void app_multiple_windows(Call& c) { reply_ok(c.reply, true); }
// Stands behind register_listener and remove_listener: the call is accepted with null and nothing
// is recorded.
void app_nothing(Call& c) { reply_ok(c.reply, nullptr); }

// path
Result<std::vector<std::string>> string_list(const Call& c, const std::string& key) {
  // One element that is not a string fails the whole list; an empty array is valid and gives an
  // empty list.
  auto v = arg_json(c, key);
  if (!v.ok()) return err(v.error());
  std::vector<std::string> out;
  if (!v->is_array()) return err("invalid args `" + key + "` for command `" + c.command + "`: expected a sequence");
  for (const auto& e : *v) {
    if (!e.is_string()) return err("invalid args `" + key + "` for command `" + c.command + "`: expected strings");
    out.push_back(e.get<std::string>());
  }
  return out;
}

template <class F>
void with_path(Call& c, F f) {
  // Shared frame of the single-path commands: reads `path`, lets `f` compute a Result and replies
  // through answer, so `f` itself must not reply.
  auto p = arg_string(c, "path");
  if (!p.ok()) return reply_error(c.reply, p.error());
  answer(c, f(std::filesystem::path(*p)));
}

void path_basename(Call& c) {
  with_path(c, [&](const std::filesystem::path& p) -> Result<json> {
    std::string base = p.filename().string();
    // A trailing slash leaves the filename empty, so the name is taken from the parent: "/a/b/"
    // gives "b".
    if (base.empty()) base = p.parent_path().filename().string();
    auto ext = arg_opt_string(c, "ext");
    // The suffix is cut only when something remains: "notes.txt" with ".txt" gives "notes", but
    // ".txt" with ".txt" stays whole. An `ext` that cannot be read as a string is ignored rather
    // than reported.
    if (ext.ok() && *ext && base.size() > (*ext)->size() && base.ends_with(**ext)) {
      base.resize(base.size() - (*ext)->size());
    }
    return json(base);
  });
}
void path_dirname(Call& c) {
  with_path(c, [](const std::filesystem::path& p) -> Result<json> { return json(p.parent_path().string()); });
}
void path_extname(Call& c) {
  with_path(c, [](const std::filesystem::path& p) -> Result<json> {
    std::string ext = p.extension().string();
    // Only the last suffix counts, so "a.tar.gz" gives "gz". A leading dot starts no extension, so
    // ".profile" ends in this error.
    if (ext.empty()) return err(std::string("the path has no extension"));
    return json(ext.substr(1));
  });
}
void path_is_absolute(Call& c) {
  with_path(c, [](const std::filesystem::path& p) -> Result<json> { return json(p.is_absolute()); });
}
void path_normalize(Call& c) {
  with_path(c, [](const std::filesystem::path& p) -> Result<json> {
    std::string out = p.lexically_normal().string();
    // lexically_normal keeps a trailing slash, which is dropped here: "a/b/../" becomes "a/" and
    // then "a". The size test preserves the root "/".
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    // An empty input normalises to an empty path, which is answered as the current directory ".".
    return json(out.empty() ? "." : out);
  });
}
void path_join(Call& c) {
  auto parts = string_list(c, "paths");
  if (!parts.ok()) return reply_error(c.reply, parts.error());
  std::filesystem::path p;
  // The /= operator starts over at an absolute part, so "a", "/b", "c" join to "/b/c". An empty
  // list gives an empty string.
  for (const auto& s : *parts) p /= s;
  // Unlike path_normalize and path_resolve, a trailing slash is kept here.
  reply_ok(c.reply, p.lexically_normal().string());
}
void path_resolve(Call& c) {
  auto parts = string_list(c, "paths");
  if (!parts.ok()) return reply_error(c.reply, parts.error());
  std::error_code ec;
  // Parts are applied on top of the working directory, and an absolute part replaces what came
  // before it. The error_code overload avoids an exception when the directory cannot be read; the
  // base is then empty and the result may stay relative.
  std::filesystem::path p = std::filesystem::current_path(ec);
  for (const auto& s : *parts) p /= s;
  // Purely textual: ".." is folded without looking at the disk, so symbolic links are not followed
  // and the path need not exist.
  std::string out = p.lexically_normal().string();
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  reply_ok(c.reply, out);
}
void path_resolve_directory(Call& c) {
  auto dir = arg_json(c, "directory");
  if (!dir.ok()) return reply_error(c.reply, dir.error());
  auto rest = arg_opt_string(c, "path");
  if (!rest.ok()) return reply_error(c.reply, rest.error());
  // A directory that is not a string is turned into a name the map does not hold, so it ends in
  // the "unknown directory" reply below, which prints the value as it was sent.
  std::string name = dir->is_string() ? dir->get<std::string>() : std::string();
  const std::string id = manifest_identifier(*c.app.s->manifest);
  // The app_ entries are the user's base directories with the manifest identifier appended, so
  // they change when the identifier does. Nothing here creates a directory.
  std::map<std::string, std::string> dirs = {
      {"home", g_get_home_dir()},
      {"temp", g_get_tmp_dir()},
      {"config", g_get_user_config_dir()},
      {"data", g_get_user_data_dir()},
      {"cache", g_get_user_cache_dir()},
      {"app_config", std::string(g_get_user_config_dir()) + "/" + id},
      {"app_data", std::string(g_get_user_data_dir()) + "/" + id},
      {"app_cache", std::string(g_get_user_cache_dir()) + "/" + id},
  };
  auto it = dirs.find(name);
  if (it == dirs.end()) return reply_error(c.reply, "unknown directory " + dir->dump());
  std::filesystem::path p = it->second;
  if (*rest) p /= **rest;
  reply_ok(c.reply, p.lexically_normal().string());
}

// window and webview queries: on the window named by `label`, else the calling one
Result<WindowRec*> target_window(Call& c) {
  // Leaving the label out is fine and selects the calling window; a label of the wrong type is an
  // error.
  auto label = arg_opt_string(c, "label");
  if (!label.ok()) return err(label.error());
  AppState& s = *c.app.s;
  for (auto& [id, rec] : s.windows) {
    // An explicit label decides alone, with no fallback to the caller when it matches nothing. The
    // pointer returned is owned by the window registry and is good only while that record stays
    // there.
    if (*label ? rec->label == **label : id == c.window.id) return rec.get();
  }
  return err(std::string("window not found"));
}

using WindowQuery = Result<json> (*)(Call&, WindowRec&);

// Turns a query into a plain CoreHandler. The query is a template argument rather than a captured
// value, so each instantiation is an ordinary function whose address can stand in the constexpr
// table.
template <WindowQuery query>
void on_window(Call& c) {
  auto w = target_window(c);
  if (!w.ok()) return reply_error(c.reply, w.error());
  answer(c, query(c, **w));
}

json monitor_json(GdkMonitor* m) {
  // Callers pass on whatever GDK returned, so a missing monitor becomes JSON null instead of an
  // error.
  if (!m) return nullptr;
  GdkRectangle g;
  gdk_monitor_get_geometry(m, &g);
  // GDK reports geometry in logical pixels and pages are given device pixels, so each length is
  // multiplied: 1920 by 1080 at scale 2 is answered as 3840 by 2160.
  int scale = gdk_monitor_get_scale_factor(m);
  const char* model = gdk_monitor_get_model(m);
  return {{"name", model ? json(model) : json(nullptr)},
          {"size", {{"width", g.width * scale}, {"height", g.height * scale}}},
          {"position", {{"x", g.x * scale}, {"y", g.y * scale}}},
          {"scaleFactor", scale}};
}

GdkDisplay* display() { return gdk_display_get_default(); }

int scale_of(WindowRec& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.window)); }

// A gboolean is an int, so handing it to json directly would produce the number 1 instead of true.
bool flag(gboolean value) { return value == TRUE; }

void win_all(Call& c) {
  json out = json::array();
  for (auto& [id, rec] : c.app.s->windows) out.push_back(rec->label);
  reply_ok(c.reply, out);
}

Result<json> win_title(Call&, WindowRec& w) {
  const char* title = gtk_window_get_title(w.window);
  return json(title ? title : "");
}
// The inner and the outer size alike: the window manager's frame is not ours to measure.
Result<json> win_size(Call&, WindowRec& w) {
  int width = 0, height = 0;
  gtk_window_get_size(w.window, &width, &height);
  // GTK sizes are logical pixels; 800 by 600 at scale 2 is answered as 1600 by 1200.
  int scale = scale_of(w);
  return json{{"width", width * scale}, {"height", height * scale}};
}
Result<json> win_position(Call&, WindowRec& w) {
  int x = 0, y = 0;
  gtk_window_get_position(w.window, &x, &y);
  int scale = scale_of(w);
  return json{{"x", x * scale}, {"y", y * scale}};
}
// Maximized and fullscreen come from the window record, not from a GTK query, so they are as
// current as the code that updates that record.
Result<json> win_is_maximized(Call&, WindowRec& w) { return json(w.maximized); }
Result<json> win_is_fullscreen(Call&, WindowRec& w) { return json(w.fullscreen); }
Result<json> win_is_focused(Call&, WindowRec& w) { return json(flag(gtk_window_is_active(w.window))); }
Result<json> win_is_decorated(Call&, WindowRec& w) { return json(flag(gtk_window_get_decorated(w.window))); }
// Resizable, maximizable and minimizable are one property here.
Result<json> win_is_resizable(Call&, WindowRec& w) { return json(flag(gtk_window_get_resizable(w.window))); }
Result<json> win_is_visible(Call&, WindowRec& w) { return json(flag(gtk_widget_get_visible(GTK_WIDGET(w.window)))); }
Result<json> win_is_minimized(Call&, WindowRec& w) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w.window));
  // A window that is not realised has no GdkWindow and counts as not minimized; the null test has
  // to come before the state is read.
  return json(g && (gdk_window_get_state(g) & GDK_WINDOW_STATE_ICONIFIED) != 0);
}
Result<json> win_is_closable(Call&, WindowRec& w) { return json(flag(gtk_window_get_deletable(w.window))); }
Result<json> win_is_enabled(Call&, WindowRec& w) { return json(flag(gtk_widget_get_sensitive(GTK_WIDGET(w.window)))); }
Result<json> win_is_always_on_top(Call&, WindowRec&) { return json(false); }
Result<json> win_scale_factor(Call&, WindowRec& w) { return json(scale_of(w)); }
Result<json> win_theme(Call&, WindowRec&) {
  gboolean dark = FALSE;
  // Reports the GTK preference for a dark variant, which is one setting for the whole application,
  // so each window gets the same answer.
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return json(dark ? "dark" : "light");
}
Result<json> win_current_monitor(Call&, WindowRec& w) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w.window));
  // Before the window is realised there is no GdkWindow to locate, and the answer is null.
  return monitor_json(g ? gdk_display_get_monitor_at_window(display(), g) : nullptr);
}
Result<json> win_primary_monitor(Call&, WindowRec&) { return monitor_json(gdk_display_get_primary_monitor(display())); }
Result<json> win_available_monitors(Call&, WindowRec&) {
  json out = json::array();
  for (int i = 0; i < gdk_display_get_n_monitors(display()); ++i) {
    out.push_back(monitor_json(gdk_display_get_monitor(display(), i)));
  }
  return out;
}
Result<json> win_monitor_from_point(Call& c, WindowRec& w) {
  int scale = scale_of(w);
  auto x = arg_number(c, "x");
  if (!x.ok()) return err(x.error());
  auto y = arg_number(c, "y");
  if (!y.ok()) return err(y.error());
  // The page's point is in device pixels and GDK wants logical ones, the reverse of monitor_json:
  // x 3000 at scale 2 is looked up at 1500. The cast drops any fraction.
  return monitor_json(
      gdk_display_get_monitor_at_point(display(), static_cast<int>(*x / scale), static_cast<int>(*y / scale)));
}
Result<json> win_cursor_position(Call&, WindowRec& w) {
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display()));
  int x = 0, y = 0;
  // Without a pointer device the position stays at 0, 0. The coordinates are relative to the
  // screen, not to the window.
  if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
  int scale = scale_of(w);
  return json{{"x", x * scale}, {"y", y * scale}};
}
Result<json> win_toggle_maximize(Call&, WindowRec& w) {
  // This only asks the window manager for the change. The recorded flag is not touched here, so
  // is_maximized may still give the old value right after the reply.
  if (w.maximized) {
    gtk_window_unmaximize(w.window);
  } else {
    gtk_window_maximize(w.window);
  }
  return json(nullptr);
}
// The mobile platforms' queries.
Result<json> win_not_on_this_platform(Call& c, WindowRec&) {
  // Keeps the part after the bar: "plugin:window|activity_name" is reported as "activity_name".
  return err(c.command.substr(c.command.find('|') + 1) + " is not supported on this platform");
}

void webview_all(Call& c) {
  json out = json::array();
  // A window record holds one web view and it shares the window's label, hence the same value
  // twice.
  for (auto& [id, rec] : c.app.s->windows) out.push_back({{"label", rec->label}, {"windowLabel", rec->label}});
  reply_ok(c.reply, out);
}

Result<json> webview_position(Call&, WindowRec& w) {
  GtkAllocation a;
  // An allocation is the view's place within its window, not on the screen; like the other
  // measures it is scaled to device pixels.
  gtk_widget_get_allocation(GTK_WIDGET(w.web.view), &a);
  int scale = scale_of(w);
  return json{{"x", a.x * scale}, {"y", a.y * scale}};
}
Result<json> webview_size(Call&, WindowRec& w) {
  GtkAllocation a;
  gtk_widget_get_allocation(GTK_WIDGET(w.web.view), &a);
  int scale = scale_of(w);
  return json{{"width", a.width * scale}, {"height", a.height * scale}};
}
Result<json> webview_toggle_devtools(Call&, WindowRec&) {
  return err(std::string("developer tools are not available in this shell"));
}

void unsupported(Call& c) {
  // Skips the seven characters of "plugin:" and stops at the bar: in "plugin:menu|new" the bar is
  // at 11, so four characters, "menu", are taken. It relies on the bar being there, which
  // unsupported_module has checked.
  const std::string module = c.command.substr(7, c.command.find('|') - 7);
  reply_error(c.reply, c.command + ": the " + module + " module is not supported by this shell");
}

// Names are written without "plugin:", as run_core_command looks them up. Adding an entry makes a
// command both callable and visible through core_commands(). Several names share one handler where
// this shell makes no distinction, such as inner_size and outer_size.
constexpr CoreCommand kCommands[] = {
    {"event|listen", event_listen},
    {"event|unlisten", event_unlisten},
    {"event|emit", event_emit},
    {"event|emit_to", event_emit_to},
    {"app|version", app_version},
    {"app|name", app_name},
    {"app|identifier", app_identifier},
    {"app|framework_version", app_framework_version},
    {"app|bundle_type", app_bundle_type},
    {"app|supports_multiple_windows", app_multiple_windows},
    {"app|register_listener", app_nothing},
    {"app|remove_listener", app_nothing},
    {"path|basename", path_basename},
    {"path|dirname", path_dirname},
    {"path|extname", path_extname},
    {"path|is_absolute", path_is_absolute},
    {"path|join", path_join},
    {"path|normalize", path_normalize},
    {"path|resolve", path_resolve},
    {"path|resolve_directory", path_resolve_directory},
    {"window|get_all_windows", win_all},
    {"window|activity_name", on_window<win_not_on_this_platform>},
    {"window|available_monitors", on_window<win_available_monitors>},
    {"window|current_monitor", on_window<win_current_monitor>},
    {"window|cursor_position", on_window<win_cursor_position>},
    {"window|inner_position", on_window<win_position>},
    {"window|inner_size", on_window<win_size>},
    {"window|internal_toggle_maximize", on_window<win_toggle_maximize>},
    {"window|is_always_on_top", on_window<win_is_always_on_top>},
    {"window|is_closable", on_window<win_is_closable>},
    {"window|is_decorated", on_window<win_is_decorated>},
    {"window|is_enabled", on_window<win_is_enabled>},
    {"window|is_focused", on_window<win_is_focused>},
    {"window|is_fullscreen", on_window<win_is_fullscreen>},
    {"window|is_maximizable", on_window<win_is_resizable>},
    {"window|is_maximized", on_window<win_is_maximized>},
    {"window|is_minimizable", on_window<win_is_resizable>},
    {"window|is_minimized", on_window<win_is_minimized>},
    {"window|is_resizable", on_window<win_is_resizable>},
    {"window|is_visible", on_window<win_is_visible>},
    {"window|monitor_from_point", on_window<win_monitor_from_point>},
    {"window|outer_position", on_window<win_position>},
    {"window|outer_size", on_window<win_size>},
    {"window|primary_monitor", on_window<win_primary_monitor>},
    {"window|scale_factor", on_window<win_scale_factor>},
    {"window|scene_identifier", on_window<win_not_on_this_platform>},
    {"window|theme", on_window<win_theme>},
    {"window|title", on_window<win_title>},
    {"webview|get_all_webviews", webview_all},
    {"webview|webview_position", on_window<webview_position>},
    {"webview|webview_size", on_window<webview_size>},
    {"webview|internal_toggle_devtools", on_window<webview_toggle_devtools>},
};

// Commands of these modules get a reply that names the module instead of the general "not found".
constexpr std::string_view kUnsupportedModules[] = {"menu", "tray", "image", "resources"};

const std::map<std::string_view, CoreHandler>& table() {
  // Built on first use and kept for the life of the process; initialisation of a local static is
  // thread-safe. The keys view string literals, so they never dangle. If a name were listed twice,
  // emplace would keep the first.
  static const std::map<std::string_view, CoreHandler> t = [] {
    std::map<std::string_view, CoreHandler> m;
    for (const auto& command : kCommands) m.emplace(command.name, command.run);
    return m;
  }();
  return t;
}

bool unsupported_module(std::string_view name) {
  auto bar = name.find('|');
  // A name without a bar has no module part, so it falls through to "not found".
  if (bar == std::string_view::npos) return false;
  return std::find(std::begin(kUnsupportedModules), std::end(kUnsupportedModules), name.substr(0, bar)) !=
         std::end(kUnsupportedModules);
}

}  // namespace

// Both spans view constant arrays with static storage, so callers may keep them.
std::span<const CoreCommand> core_commands() { return kCommands; }
std::span<const std::string_view> unsupported_core_modules() { return kUnsupportedModules; }

// True means the command was taken and the handler is responsible for the reply, even if that
// reply is an error. False means nothing has been sent, and run_call then answers "not found".
bool run_core_command(Call& call) {
  std::string_view name = call.command;
  // The command must start with "plugin:", which run_call tests before coming here; removing seven
  // characters from a shorter name would be undefined.
  name.remove_prefix(7);  // "plugin:"
  // The table is searched before the unsupported modules, so a command added for one of those
  // modules would be served.
  if (auto it = table().find(name); it != table().end()) {
    it->second(call);
    return true;
  }
  if (unsupported_module(name)) {
    unsupported(call);
    return true;
  }
  return false;
}

}  // namespace tivar::fw
