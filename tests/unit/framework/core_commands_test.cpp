// The framework's commands as the resolved access table grants them, against the framework's
// table of handlers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "framework/internal/core_commands.hpp"
#include "manifest/access_control.hpp"

namespace {

using ::testing::IsEmpty;

TEST(CoreCommands, ServeExactlyTheFrameworkCommandsTheAccessTableGrants) {
  auto acl = tivar::manifest::build_access_control();
  ASSERT_TRUE(acl.ok()) << acl.error();
  std::set<std::string> granted;
  for (const auto& [key, grants] : acl->allowed) {
    if (key.starts_with("plugin:")) granted.insert(key);
  }

  std::set<std::string> served;
  for (const auto& command : tivar::fw::core_commands()) {
    SCOPED_TRACE(command.name);
    EXPECT_TRUE(served.insert("plugin:" + std::string(command.name)).second) << "served twice";
  }
  // A module this shell does not have answers each of its commands with that.
  const auto unsupported = tivar::fw::unsupported_core_modules();
  for (const auto& key : granted) {
    std::string_view name = std::string_view(key).substr(7);
    if (std::ranges::find(unsupported, name.substr(0, name.find('|'))) != unsupported.end()) served.insert(key);
  }
  std::vector<std::string> not_granted, not_served;
  std::ranges::set_difference(served, granted, std::back_inserter(not_granted));
  std::ranges::set_difference(granted, served, std::back_inserter(not_served));
  EXPECT_THAT(not_granted, IsEmpty()) << "served, but granted by no permission";
  EXPECT_THAT(not_served, IsEmpty()) << "granted, but served by no handler";
}

}  // namespace
