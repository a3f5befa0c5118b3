/*
 * Compiles three remote page patterns from configured host names and pairs them with a local
 * context to form one list of grants. The first pattern that fails to compile ends the build with
 * its error, before any table is filled. Otherwise the same list is copied under every framework
 * command key and every own command; the denied and scope tables stay empty.
 */
#include "manifest/access_control.hpp"

#include "tivar/config.hpp"

namespace tivar::manifest {
namespace {

Result<GrantContext> remote(std::string pattern_text) {
  auto compiled = urlpattern::compile(pattern_text, urlpattern::Defaults::capability);
  if (!compiled) return err("capability pattern \"" + pattern_text + "\": " + compiled.error());
  return GrantContext{.local = false,
                      .url_pattern = std::move(pattern_text),
                      .compiled = std::make_shared<const urlpattern::CompiledPattern>(std::move(*compiled))};
}

}  // namespace

Result<AccessControl> build_access_control() {
  auto app = remote(std::string("https://") + config::kAppHost);
  if (!app) return err(app.error());
  auto second = remote(std::string("https://") + config::kSecondHost);
  if (!second) return err(second.error());
  auto domain = remote(std::string("https://*.") + config::kPlatformDomain);
  if (!domain) return err(domain.error());

  const std::vector<urlpattern::Glob> windows = {urlpattern::compile_glob("main"),
                                                 urlpattern::compile_glob("tivar-battle-*"),
                                                 urlpattern::compile_glob("private-*")};
  std::vector<CommandGrant> grants;
  // The null pointer stands for the local context, so a command gets four grants: local, app host,
  // second host and any match of the wildcard platform pattern.
  for (GrantContext* context : {static_cast<GrantContext*>(nullptr), &*app, &*second, &*domain})
    grants.push_back(CommandGrant{.windows = windows, .context = context ? *context : GrantContext{.local = true}});

  AccessControl acl;
  acl.manifests = permission_manifests();
  // Framework keys carry the "plugin:" prefix, which keeps them apart from the own command names
  // in the same table.
  for (const auto& module : framework_modules())
    for (auto command : module.commands) acl.allowed.emplace(framework_command_key(module.name, command), grants);
  for (auto command : own_commands()) acl.allowed.emplace(std::string(command), grants);
  acl.app_acl = true;
  return acl;
}

}  // namespace tivar::manifest
