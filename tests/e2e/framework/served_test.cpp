// Every framework command that the resolved access table grants has a handler: from an
// admitted page, none is refused and none is missing.
#include <gtest/gtest.h>

#include "manifest/access_control.hpp"
#include "tests/e2e/framework/framework_e2e.hpp"

namespace fw_e2e {
namespace {

TEST(FrameworkCommands, EveryOneTheAccessTableGrantsIsServed) {
  auto acl = tivar::manifest::build_access_control();
  ASSERT_TRUE(acl.ok()) << acl.error();
  auto win = open("main", fw::ExternalUrl{kMainPage});
  ASSERT_TRUE(win);
  wait_loaded(win->w, kMainPage);
  int framework_commands = 0;
  for (const auto& [key, grants] : acl->allowed) {
    if (!key.starts_with("plugin:")) continue;
    SCOPED_TRACE(key);
    ++framework_commands;
    // Without arguments: most answer an argument error, which is an answer of the command.
    const std::string answer = invoke(win->w, key, "{}");
    EXPECT_TRUE(answer.starts_with("ok ") || answer.starts_with("err ")) << answer;
    EXPECT_NE(answer, "err Command " + key + " not found");
    EXPECT_NE(answer, "err Command " + key + " not allowed by ACL");
  }
  EXPECT_GT(framework_commands, 0);
}

}  // namespace
}  // namespace fw_e2e
