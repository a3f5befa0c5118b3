// The resolved access tables: which command key may be called from which page in which
// window. Built once with the manifest, every pattern compiled then; read-only afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manifest/permissions.hpp"
#include "platform/urlpattern/glob.hpp"
#include "platform/urlpattern/urlpattern.hpp"

namespace tivar::manifest {

// Local: the shell's own pages from its embedded assets. Remote: pages whose URL matches the
// pattern; the compiled pattern is shared by every grant made from the same text.
struct GrantContext {
  bool local = false;
  std::string url_pattern;  // as the capability writes it; empty when local
  std::shared_ptr<const urlpattern::CompiledPattern> compiled;
};

struct CommandGrant {
  std::optional<uint64_t> scope_id;
  std::vector<urlpattern::Glob> windows;
  std::vector<urlpattern::Glob> webviews;
  GrantContext context;
};

using GrantTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct AccessControl {
  std::map<std::string, PermissionManifest> manifests;  // byte-wise key order
  GrantTable allowed;
  GrantTable denied;
  std::map<uint64_t, std::vector<std::string>> command_scopes;
  std::map<std::string, std::vector<std::string>> global_scopes;
  bool app_acl = false;
};

// The capability resolved: the framework's default commands and the own allow- permissions,
// each with the four grants. Errors only when a pattern does not compile.
Result<AccessControl> build_access_control();

}  // namespace tivar::manifest
