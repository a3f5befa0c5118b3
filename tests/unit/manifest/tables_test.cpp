// The permission set and the resolved tables, checked by their shape.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "manifest/access_control.hpp"
#include "tivar/config.hpp"

namespace tivar::manifest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

TEST(OwnPermissionSet, HoldsAnAllowAndADenyForEachCommandInByteOrder) {
  PermissionManifest set = own_permission_set();
  EXPECT_FALSE(set.default_set.has_value());
  EXPECT_THAT(set.sets, IsEmpty());
  EXPECT_FALSE(set.scope_schema.has_value());

  std::vector<std::string> expected_ids;
  for (const char* prefix : {"allow-", "deny-"})
    for (auto command : own_commands()) expected_ids.push_back(prefix + permission_stem(command));
  std::vector<std::string> ids;
  for (const auto& [id, permission] : set.permissions) ids.push_back(id);
  EXPECT_EQ(ids.size(), 40u);
  EXPECT_THAT(ids, ElementsAreArray(expected_ids));  // map order is the byte order

  for (const auto& [id, p] : set.permissions) {
    SCOPED_TRACE(id);
    EXPECT_EQ(p.identifier, id);
    EXPECT_EQ(id.find('_'), std::string::npos);
    EXPECT_FALSE(p.version || p.description || p.scope_allow || p.scope_deny || p.platforms);
    bool allow = id.starts_with("allow-");
    const auto& named = allow ? p.allow : p.deny;
    EXPECT_THAT(allow ? p.deny : p.allow, IsEmpty());
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(permission_stem(named[0]), id.substr(allow ? 6 : 5));
  }
  EXPECT_THAT(set.permissions.at("allow-tivar-signin-forget-here").allow, ElementsAre("tivar_signin_forget_here"));
}

TEST(PermissionManifests, CarryTheOwnSetFirstAndTheCoreDefaultGroup) {
  auto manifests = permission_manifests();
  std::vector<std::string> keys;
  for (const auto& [key, m] : manifests) keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre("__app-acl__", "core", "core:app", "core:event", "core:image", "core:menu",
                                "core:path", "core:resources", "core:tray", "core:webview", "core:window"));
  const auto& core = manifests.at("core");
  EXPECT_THAT(core.permissions, IsEmpty());
  ASSERT_TRUE(core.default_set.has_value());
  EXPECT_EQ(core.default_set->identifier, "default");
  EXPECT_THAT(core.default_set->members,
              ElementsAre("core:path:default", "core:event:default", "core:window:default", "core:webview:default",
                          "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
                          "core:tray:default"));
  for (const auto& [key, m] : manifests) EXPECT_THAT(m.sets, IsEmpty()) << key;
}

// Resolving the capability through the manifests gives exactly the allowed table's keys.
TEST(AccessTables, AllowExactlyWhatTheCapabilityResolvesTo) {
  auto acl = build_access_control();
  ASSERT_TRUE(acl.ok()) << acl.error();
  std::set<std::string> resolved;
  for (const auto& member : acl->manifests.at("core").default_set->members) {
    std::string module_key = member.substr(0, member.rfind(':'));
    const auto& module = acl->manifests.at(module_key);
    for (const auto& permission : module.default_set->members) {
      const auto& p = module.permissions.at(permission);
      ASSERT_EQ(p.allow.size(), 1u) << permission;
      resolved.insert(framework_command_key(module_key.substr(5), p.allow[0]));
    }
  }
  EXPECT_EQ(resolved.size(), 92u);
  for (const auto& [id, p] : acl->manifests.at("__app-acl__").permissions)
    if (id.starts_with("allow-")) resolved.insert(p.allow[0]);

  std::set<std::string> allowed;
  for (const auto& [key, grants] : acl->allowed) allowed.insert(key);
  EXPECT_EQ(allowed.size(), 112u);
  EXPECT_EQ(allowed, resolved);
  EXPECT_TRUE(allowed.contains("plugin:app|framework_version"));
  EXPECT_TRUE(allowed.contains("plugin:window|internal_toggle_maximize"));
}

TEST(AccessTables, GiveEveryCommandTheSameFourGrantsAndDenyNothing) {
  auto acl = build_access_control();
  ASSERT_TRUE(acl.ok()) << acl.error();
  EXPECT_THAT(acl->denied, IsEmpty());
  EXPECT_THAT(acl->command_scopes, IsEmpty());
  EXPECT_THAT(acl->global_scopes, IsEmpty());
  EXPECT_TRUE(acl->app_acl);

  const std::vector<std::string> remote = {std::string("https://") + config::kAppHost,
                                           std::string("https://") + config::kSecondHost,
                                           std::string("https://*.") + config::kPlatformDomain};
  const auto& first = acl->allowed.begin()->second;
  for (const auto& [key, grants] : acl->allowed) {
    SCOPED_TRACE(key);
    ASSERT_EQ(grants.size(), 4u);
    EXPECT_TRUE(grants[0].context.local);
    EXPECT_EQ(grants[0].context.compiled, nullptr);
    for (size_t i = 0; i < 4; ++i) {
      const auto& g = grants[i];
      std::vector<std::string> windows;
      for (const auto& w : g.windows) windows.push_back(w.text);
      EXPECT_THAT(windows, ElementsAre("main", "tivar-battle-*", "private-*"));
      EXPECT_THAT(g.webviews, IsEmpty());
      EXPECT_FALSE(g.scope_id.has_value());
      if (i == 0) continue;
      EXPECT_FALSE(g.context.local);
      EXPECT_EQ(g.context.url_pattern, remote[i - 1]);
      // Compiled once and shared by every entry.
      EXPECT_EQ(g.context.compiled, first[i].context.compiled);
      EXPECT_NE(g.context.compiled, nullptr);
    }
  }
}

}  // namespace
}  // namespace tivar::manifest
