// The framework's own commands ("plugin:{module}|{command}"): events, app facts, paths and the
// window and web-view queries. Menus, trays, images and resources do not exist in this shell.
#include "framework/internal/core_commands.hpp"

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
using Handler = void (*)(Call&);

inline constexpr const char* kFrameworkVersion = "1.0.0";

void answer(Call& c, Result<json> r) {
  if (r.ok()) {
    reply_ok(c.reply, std::move(r).value());
  } else {
    reply_error(c.reply, r.error());
  }
}

bool valid_event_name(const std::string& name) {
  if (name.empty()) return false;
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
  c.app.s->page_listeners.push_back(PageListener{c.window.id, *event, *handler});
  reply_ok(c.reply, *handler);
}

void event_unlisten(Call& c) {
  auto event = arg_string(c, "event");
  if (!event.ok()) return reply_error(c.reply, event.error());
  auto id = arg_u64(c, "eventId");
  if (!id.ok()) return reply_error(c.reply, id.error());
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
  if (target->is_string()) {
    label = target->get<std::string>();
  } else if (target->is_object() && target->contains("label") && (*target)["label"].is_string()) {
    label = (*target)["label"].get<std::string>();
  } else {
    return reply_error(c.reply, "invalid args `target` for command `" + c.command + "`: expected a label");
  }
  auto payload = arg_json(c, "payload");
  std::string text = (payload.ok() ? *payload : json(nullptr)).dump();
  AppState& s = *c.app.s;
  for (auto& [id, rec] : s.windows) {
    if (rec->label != label) continue;
    std::vector<PageListener> keep = s.page_listeners;
    std::erase_if(s.page_listeners, [&, id = id](const PageListener& l) { return l.window_id != id; });
    dispatch_to_pages(s, *event, text);
    s.page_listeners = std::move(keep);
  }
  reply_ok(c.reply, nullptr);
}

// app
void app_version(Call& c) { reply_ok(c.reply, manifest_version(*c.app.s->manifest)); }
void app_name(Call& c) { reply_ok(c.reply, manifest_name(*c.app.s->manifest)); }
void app_identifier(Call& c) { reply_ok(c.reply, manifest_identifier(*c.app.s->manifest)); }
void app_framework_version(Call& c) { reply_ok(c.reply, kFrameworkVersion); }
void app_bundle_type(Call& c) { reply_ok(c.reply, nullptr); }
void app_multiple_windows(Call& c) { reply_ok(c.reply, true); }
void app_nothing(Call& c) { reply_ok(c.reply, nullptr); }

// path
Result<std::vector<std::string>> string_list(const Call& c, const std::string& key) {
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
  auto p = arg_string(c, "path");
  if (!p.ok()) return reply_error(c.reply, p.error());
  answer(c, f(std::filesystem::path(*p)));
}

void path_basename(Call& c) {
  with_path(c, [&](const std::filesystem::path& p) -> Result<json> {
    std::string base = p.filename().string();
    if (base.empty()) base = p.parent_path().filename().string();
    auto ext = arg_opt_string(c, "ext");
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
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return json(out.empty() ? "." : out);
  });
}
void path_join(Call& c) {
  auto parts = string_list(c, "paths");
  if (!parts.ok()) return reply_error(c.reply, parts.error());
  std::filesystem::path p;
  for (const auto& s : *parts) p /= s;
  reply_ok(c.reply, p.lexically_normal().string());
}
void path_resolve(Call& c) {
  auto parts = string_list(c, "paths");
  if (!parts.ok()) return reply_error(c.reply, parts.error());
  std::error_code ec;
  std::filesystem::path p = std::filesystem::current_path(ec);
  for (const auto& s : *parts) p /= s;
  std::string out = p.lexically_normal().string();
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  reply_ok(c.reply, out);
}
void path_resolve_directory(Call& c) {
  auto dir = arg_json(c, "directory");
  if (!dir.ok()) return reply_error(c.reply, dir.error());
  auto rest = arg_opt_string(c, "path");
  if (!rest.ok()) return reply_error(c.reply, rest.error());
  std::string name = dir->is_string() ? dir->get<std::string>() : std::string();
  const std::string id = manifest_identifier(*c.app.s->manifest);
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
  auto label = arg_opt_string(c, "label");
  if (!label.ok()) return err(label.error());
  AppState& s = *c.app.s;
  for (auto& [id, rec] : s.windows) {
    if (*label ? rec->label == **label : id == c.window.id) return rec.get();
  }
  return err(std::string("window not found"));
}

template <class F>
void on_window(Call& c, F f) {
  auto w = target_window(c);
  if (!w.ok()) return reply_error(c.reply, w.error());
  answer(c, f(**w));
}

json monitor_json(GdkMonitor* m) {
  if (!m) return nullptr;
  GdkRectangle g;
  gdk_monitor_get_geometry(m, &g);
  int scale = gdk_monitor_get_scale_factor(m);
  const char* model = gdk_monitor_get_model(m);
  return {{"name", model ? json(model) : json(nullptr)},
          {"size", {{"width", g.width * scale}, {"height", g.height * scale}}},
          {"position", {{"x", g.x * scale}, {"y", g.y * scale}}},
          {"scaleFactor", scale}};
}

GdkDisplay* display() { return gdk_display_get_default(); }

void win_all(Call& c) {
  json out = json::array();
  for (auto& [id, rec] : c.app.s->windows) out.push_back(rec->label);
  reply_ok(c.reply, out);
}

int scale_of(WindowRec& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.window)); }

void win_query(Call& c) {
  const std::string name = c.command.substr(c.command.find('|') + 1);
  on_window(c, [&](WindowRec& w) -> Result<json> {
    GtkWindow* gw = w.window;
    GtkWidget* widget = GTK_WIDGET(gw);
    int scale = scale_of(w);
    if (name == "title") return json(gtk_window_get_title(gw) ? gtk_window_get_title(gw) : "");
    if (name == "inner_size" || name == "outer_size") {
      int width = 0, height = 0;
      gtk_window_get_size(gw, &width, &height);
      return json{{"width", width * scale}, {"height", height * scale}};
    }
    if (name == "inner_position" || name == "outer_position") {
      int x = 0, y = 0;
      gtk_window_get_position(gw, &x, &y);
      return json{{"x", x * scale}, {"y", y * scale}};
    }
    if (name == "is_maximized") return json(w.maximized);
    if (name == "is_fullscreen") return json(w.fullscreen);
    if (name == "is_focused") return json(gtk_window_is_active(gw) == TRUE);
    if (name == "is_decorated") return json(gtk_window_get_decorated(gw) == TRUE);
    if (name == "is_resizable") return json(gtk_window_get_resizable(gw) == TRUE);
    if (name == "is_visible") return json(gtk_widget_get_visible(widget) == TRUE);
    if (name == "is_minimized") {
      GdkWindow* g = gtk_widget_get_window(widget);
      return json(g && (gdk_window_get_state(g) & GDK_WINDOW_STATE_ICONIFIED) != 0);
    }
    if (name == "is_maximizable" || name == "is_minimizable") return json(gtk_window_get_resizable(gw) == TRUE);
    if (name == "is_closable") return json(gtk_window_get_deletable(gw) == TRUE);
    if (name == "is_enabled") return json(gtk_widget_get_sensitive(widget) == TRUE);
    if (name == "is_always_on_top") return json(false);
    if (name == "scale_factor") return json(scale);
    if (name == "theme") {
      gboolean dark = FALSE;
      g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
      return json(dark ? "dark" : "light");
    }
    if (name == "current_monitor") {
      GdkWindow* g = gtk_widget_get_window(widget);
      return monitor_json(g ? gdk_display_get_monitor_at_window(display(), g) : nullptr);
    }
    if (name == "primary_monitor") return monitor_json(gdk_display_get_primary_monitor(display()));
    if (name == "available_monitors") {
      json out = json::array();
      for (int i = 0; i < gdk_display_get_n_monitors(display()); ++i) {
        out.push_back(monitor_json(gdk_display_get_monitor(display(), i)));
      }
      return out;
    }
    if (name == "monitor_from_point") {
      auto x = arg_number(c, "x");
      if (!x.ok()) return err(x.error());
      auto y = arg_number(c, "y");
      if (!y.ok()) return err(y.error());
      return monitor_json(gdk_display_get_monitor_at_point(display(), static_cast<int>(*x / scale),
                                                           static_cast<int>(*y / scale)));
    }
    if (name == "cursor_position") {
      GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display()));
      int x = 0, y = 0;
      if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
      return json{{"x", x * scale}, {"y", y * scale}};
    }
    if (name == "internal_toggle_maximize") {
      if (w.maximized) {
        gtk_window_unmaximize(gw);
      } else {
        gtk_window_maximize(gw);
      }
      return json(nullptr);
    }
    return err(name + " is not supported on this platform");
  });
}

void webview_all(Call& c) {
  json out = json::array();
  for (auto& [id, rec] : c.app.s->windows) out.push_back({{"label", rec->label}, {"windowLabel", rec->label}});
  reply_ok(c.reply, out);
}

void webview_query(Call& c) {
  const std::string name = c.command.substr(c.command.find('|') + 1);
  on_window(c, [&](WindowRec& w) -> Result<json> {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(w.web.view), &a);
    int scale = scale_of(w);
    if (name == "webview_position") return json{{"x", a.x * scale}, {"y", a.y * scale}};
    if (name == "webview_size") return json{{"width", a.width * scale}, {"height", a.height * scale}};
    return err(std::string("developer tools are not available in this shell"));
  });
}

void unsupported(Call& c) {
  const std::string module = c.command.substr(7, c.command.find('|') - 7);
  reply_error(c.reply, c.command + ": the " + module + " module is not supported by this shell");
}

const std::map<std::string, Handler, std::less<>>& table() {
  static const std::map<std::string, Handler, std::less<>> t = [] {
    std::map<std::string, Handler, std::less<>> m = {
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
        {"webview|get_all_webviews", webview_all},
        {"webview|webview_position", webview_query},
        {"webview|webview_size", webview_query},
        {"webview|internal_toggle_devtools", webview_query},
    };
    for (const char* q : {"activity_name", "available_monitors", "current_monitor", "cursor_position",
                          "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
                          "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
                          "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
                          "is_resizable", "is_visible", "monitor_from_point", "outer_position",
                          "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme",
                          "title"}) {
      m.emplace(std::string("window|") + q, win_query);
    }
    return m;
  }();
  return t;
}

}  // namespace

bool run_core_command(Call& call) {
  std::string_view key = call.command;
  key.remove_prefix(7);  // "plugin:"
  if (auto it = table().find(key); it != table().end()) {
    it->second(call);
    return true;
  }
  for (std::string_view module : {"menu|", "tray|", "image|", "resources|"}) {
    if (key.starts_with(module)) {
      unsupported(call);
      return true;
    }
  }
  return false;
}

}  // namespace tivar::fw
