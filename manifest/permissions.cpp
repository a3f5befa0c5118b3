/*
 * Holds the framework modules' command names and turns them, with the shell's own commands, into
 * permission manifests. Every command passes through add_pair, which makes one allow and one deny
 * permission from it. The same name lists also serve the access tables through the accessors, so a
 * name added here gains both its permissions and its grants.
 */
#include "manifest/permissions.hpp"

#include <array>

#include "manifest/shell_commands.hpp"

namespace tivar::manifest {
namespace {

// The size is part of the type in these lists: too small a number does not compile, while too
// large a one leaves empty names at the end, which would become permissions called "allow-" and
// "deny-".
constexpr std::array<std::string_view, 8> kPath = {"basename", "dirname",   "extname", "is_absolute",
                                                   "join",     "normalize", "resolve", "resolve_directory"};
constexpr std::array<std::string_view, 4> kEvent = {"emit", "emit_to", "listen", "unlisten"};
constexpr std::array<std::string_view, 28> kWindow = {
    "activity_name",  "available_monitors", "current_monitor",   "cursor_position",
    "get_all_windows", "inner_position",    "inner_size",        "internal_toggle_maximize",
    "is_always_on_top", "is_closable",      "is_decorated",      "is_enabled",
    "is_focused",     "is_fullscreen",      "is_maximizable",    "is_maximized",
    "is_minimizable", "is_minimized",       "is_resizable",      "is_visible",
    "monitor_from_point", "outer_position", "outer_size",        "primary_monitor",
    "scale_factor",   "scene_identifier",   "theme",             "title",
};
constexpr std::array<std::string_view, 4> kWebview = {"get_all_webviews", "internal_toggle_devtools",
                                                      "webview_position", "webview_size"};
// framework_version: the query of the framework's own version.
constexpr std::array<std::string_view, 8> kApp = {"bundle_type",     "framework_version", "identifier",
                                                  "name",            "register_listener", "remove_listener",
                                                  "supports_multiple_windows", "version"};
constexpr std::array<std::string_view, 5> kImage = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::array<std::string_view, 1> kResources = {"close"};
constexpr std::array<std::string_view, 22> kMenu = {
    "append",          "create_default",  "get",         "insert",
    "is_checked",      "is_enabled",      "items",       "new",
    "popup",           "prepend",         "remove",      "remove_at",
    "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
    "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
    "set_text",        "text",
};
constexpr std::array<std::string_view, 12> kTray = {
    "get_by_id",  "new",       "remove_by_id",       "set_icon", "set_icon_as_template", "set_icon_with_as_template",
    "set_menu",   "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible",
};

// The order here decides the order of the core group's members. The spans view the static arrays
// above, so they stay valid for the whole run.
const std::array<FrameworkModule, 9> kModules = {{
    {"path", kPath},
    {"event", kEvent},
    {"window", kWindow},
    {"webview", kWebview},
    {"app", kApp},
    {"image", kImage},
    {"resources", kResources},
    {"menu", kMenu},
    {"tray", kTray},
}};

// Only the identifier is rewritten; the allow list keeps the command as it is called. "emit_to"
// gives the identifier "allow-emit-to" and the list {"emit_to"}.
CommandPermission allow_permission(std::string_view command) {
  return CommandPermission{.identifier = "allow-" + permission_stem(command), .allow = {std::string(command)}};
}
CommandPermission deny_permission(std::string_view command) {
  return CommandPermission{.identifier = "deny-" + permission_stem(command), .deny = {std::string(command)}};
}

void add_pair(PermissionManifest& m, std::string_view command) {
  auto a = allow_permission(command);
  auto d = deny_permission(command);
  // The map's pair builds its key before its value, so the identifier is copied before the
  // permission is moved from. emplace keeps an existing entry: of two commands differing only in
  // "_" and "-", the first would win.
  m.permissions.emplace(a.identifier, std::move(a));
  m.permissions.emplace(d.identifier, std::move(d));
}

}  // namespace

std::span<const std::string_view> own_commands() { return kShellCommands; }
std::span<const FrameworkModule> framework_modules() { return kModules; }

std::string permission_stem(std::string_view command) {
  std::string stem(command);
  for (char& c : stem)
    if (c == '_') c = '-';
  return stem;
}

// The command keeps its underscores here, unlike in a permission identifier:
// "plugin:event|emit_to" beside "allow-emit-to". The access table is keyed by this exact text.
std::string framework_command_key(std::string_view module, std::string_view command) {
  std::string key = "plugin:";
  key += module;
  key += '|';
  key += command;
  return key;
}

// default_set stays absent: the own set has no default group, only single permissions.
PermissionManifest own_permission_set() {
  PermissionManifest m;
  for (auto command : kShellCommands) add_pair(m, command);
  return m;
}

// Yields eleven manifests: the own set, nine modules and "core", whose default group refers to
// each module's default group.
std::map<std::string, PermissionManifest> permission_manifests() {
  std::map<std::string, PermissionManifest> all;
  all.emplace(std::string(kAppAclKey), own_permission_set());

  PermissionManifest core;
  core.default_set = PermissionGroup{.identifier = "default"};
  for (const auto& module : kModules) {
    std::string key = "core:" + std::string(module.name);
    // For "path" this adds "core:path:default". It must come before the key is moved into the map
    // below.
    core.default_set->members.push_back(key + ":default");
    // Only the commands this shell grants are carried; the rest of a module's permissions
    // would never be named.
    PermissionManifest m;
    m.default_set = PermissionGroup{.identifier = "default"};
    for (auto command : module.commands) {
      add_pair(m, command);
      // Only the allow permission joins the default group; the deny one is defined but has to be
      // named explicitly.
      m.default_set->members.push_back("allow-" + permission_stem(command));
    }
    all.emplace(std::move(key), std::move(m));
  }
  // Goes in last because the loop fills its member list; the map sorts by key, so the insertion
  // order does not show.
  all.emplace("core", std::move(core));
  return all;
}

}  // namespace tivar::manifest
