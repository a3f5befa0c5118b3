// The shell's commands as the resolved access table grants them, against the dispatch table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "manifest/access_control.hpp"
#include "manifest/shell_commands.hpp"
#include "src/main/invoke_handler.hpp"

namespace tivar::shell {
namespace {

using ::testing::ElementsAreArray;

std::set<std::string> granted_shell_commands() {
  auto acl = manifest::build_access_control();
  EXPECT_TRUE(acl.ok()) << acl.error();
  std::set<std::string> names;
  if (!acl) return names;
  for (const auto& [key, grants] : acl->allowed) {
    if (!key.starts_with("plugin:")) names.insert(key);
  }
  return names;
}

TEST(CommandTable, ServesEveryGrantedShellCommandButTheDeliberateExceptions) {
  std::set<std::string> served;
  for (const auto& command : shell_commands()) {
    SCOPED_TRACE(command.name);
    EXPECT_TRUE(served.insert(std::string(command.name)).second) << "served twice";
  }
  const std::set<std::string> unserved(manifest::kUnservedShellCommands.begin(),
                                       manifest::kUnservedShellCommands.end());

  std::set<std::string> granted = granted_shell_commands();
  std::set<std::string> served_or_excepted = served;
  served_or_excepted.insert(unserved.begin(), unserved.end());
  EXPECT_EQ(served_or_excepted.size(), served.size() + unserved.size()) << "an exception is served";
  EXPECT_THAT(granted, ElementsAreArray(served_or_excepted));
}

}  // namespace
}  // namespace tivar::shell
