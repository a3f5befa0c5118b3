// The permission manifests: the shell's own set (an allow- and a deny- permission for each of
// its twenty commands) and the framework's core module manifests beside it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tivar::manifest {

struct CommandPermission {
  std::string identifier;
  std::optional<uint64_t> version;
  std::optional<std::string> description;
  std::vector<std::string> allow;
  std::vector<std::string> deny;
  std::optional<std::vector<std::string>> scope_allow;
  std::optional<std::vector<std::string>> scope_deny;
  std::optional<std::vector<std::string>> platforms;  // absent: every platform
};

struct PermissionGroup {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;  // permission or group references, in order
};

struct PermissionManifest {
  std::optional<PermissionGroup> default_set;
  std::map<std::string, CommandPermission> permissions;  // byte-wise identifier order
  std::map<std::string, PermissionGroup> sets;
  std::optional<std::string> scope_schema;
};

// The key of the shell's own set among the manifests.
inline constexpr std::string_view kAppAclKey = "__app-acl__";

// The commands pages may call on the shell, in the set's order (shell_commands.hpp).
std::span<const std::string_view> own_commands();

// A framework core module with the commands its default group allows; in the order the core
// group "default" names them.
struct FrameworkModule {
  std::string_view name;  // "path", "event", ...
  std::span<const std::string_view> commands;
};
std::span<const FrameworkModule> framework_modules();

// "tivar_signin_forget_here" -> "tivar-signin-forget-here".
std::string permission_stem(std::string_view command);

// "plugin:window|title".
std::string framework_command_key(std::string_view module, std::string_view command);

PermissionManifest own_permission_set();

// The own set under "__app-acl__" and the framework's "core" and "core:{module}" manifests.
std::map<std::string, PermissionManifest> permission_manifests();

}  // namespace tivar::manifest
