/*
 * Checks the decisions made from the command line and the environment at startup: the mode to run
 * in, the defaults for two WebKit variables, and the name shown to the user. The command-line scan
 * works on the list it is given, while the other two read or change the process environment. Their
 * tests therefore set the variables they depend on before each call.
 */
#include "src/main/startup.hpp"

#include <gtest/gtest.h>

#include "platform/env.hpp"

namespace tivar::shell {
namespace {

struct SwitchCase {
  std::vector<std::string> args;
  StartMode want;
};

TEST(ScanSwitches, MatchesWholeExactArgumentsAnywhere) {
  const std::string prog = "/opt/tivar-pelk";
  // A switch counts only as a whole argument, with case and blanks exact, but at any position,
  // even the first. If both are present, signin_state wins in either order. An empty list means
  // windowed.
  const SwitchCase cases[] = {
      {{prog}, StartMode::windowed},
      {{prog, "--tivar-signout"}, StartMode::signout},
      {{"--tivar-signout"}, StartMode::signout},  // in the program path's own place
      {{prog, "https://app.tivar.ir/", "x", "--tivar-signin-state"}, StartMode::signin_state},
      {{prog, "--TIVAR-SIGNOUT"}, StartMode::windowed},
      {{prog, "--tivar-signout=1"}, StartMode::windowed},
      {{prog, "--tivar-signout "}, StartMode::windowed},
      {{prog, " --tivar-signin-state"}, StartMode::windowed},
      {{prog, "--tivar-signin"}, StartMode::windowed},
      {{prog, "--tivar-signout", "--tivar-signin-state"}, StartMode::signin_state},
      {{prog, "--tivar-signin-state", "--tivar-signout"}, StartMode::signin_state},
      {{}, StartMode::windowed},
  };
  for (const auto& c : cases) {
    // Brackets around each argument make stray blanks visible, as in "[--tivar-signout ]".
    std::string row;
    for (const auto& a : c.args) row += "[" + a + "]";
    SCOPED_TRACE(row);
    EXPECT_EQ(scan_switches(c.args), c.want);
  }
}

TEST(EnvironmentDefaults, SetsOnlyAbsentVariables) {
  const char* dmabuf = "WEBKIT_DISABLE_DMABUF_RENDERER";
  const char* compositing = "WEBKIT_DISABLE_COMPOSITING_MODE";
  struct Row {
    std::optional<std::string> before_dmabuf, before_compositing;
    std::string after_dmabuf, after_compositing;
  };
  // An empty value still counts as present and is left alone; only an absent variable becomes "1".
  // The two are treated independently.
  const Row rows[] = {
      {std::nullopt, std::nullopt, "1", "1"},
      {"0", std::nullopt, "0", "1"},
      {"", "0", "", "0"},
      {std::nullopt, "", "1", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.after_dmabuf + "/" + r.after_compositing);
    // Both variables are put into their starting state for each row, because the previous row left
    // its results in the environment.
    for (auto [name, v] : {std::pair{dmabuf, r.before_dmabuf}, std::pair{compositing, r.before_compositing}}) {
      auto set = v ? platform::env_set(name, *v) : platform::env_unset(name);
      ASSERT_TRUE(set);
    }
    apply_environment_defaults();
    EXPECT_EQ(platform::env_raw(dmabuf), r.after_dmabuf);
    EXPECT_EQ(platform::env_raw(compositing), r.after_compositing);
  }
}

TEST(DisplayName, PersianForAnyPersianSubLanguageOnly) {
  // The low ten bits of a Windows language id are the primary language. 0x0429 and 0x0829 both
  // give 0x29, Persian, while 0x048C gives 0x8C and 0x0409 gives 0x09, so those two get the Latin
  // name.
  EXPECT_EQ(display_name_for(0x0429), "\u0698\u06CC\u0644\u0648");
  EXPECT_EQ(display_name_for(0x0829), "\u0698\u06CC\u0644\u0648");
  EXPECT_EQ(display_name_for(0x048C), "Pelk");  // Dari
  EXPECT_EQ(display_name_for(0x0409), "Pelk");
}

TEST(DisplayName, FollowsTheLocaleEnvironment) {
  // Both variables outrank LANG, so they must be gone before LANG can decide.
  ASSERT_TRUE(platform::env_unset("LC_ALL"));
  ASSERT_TRUE(platform::env_unset("LC_MESSAGES"));
  ASSERT_TRUE(platform::env_set("LANG", "fa_IR.UTF-8"));
  EXPECT_EQ(app_display_name(), "\u0698\u06CC\u0644\u0648");
  // Set on top of the Persian LANG, which stays in place: LC_MESSAGES takes precedence, and prs is
  // Dari, not Persian.
  ASSERT_TRUE(platform::env_set("LC_MESSAGES", "prs_AF.UTF-8"));
  EXPECT_EQ(app_display_name(), "Pelk");
  // LC_ALL comes before both of the others in the POSIX order.
  ASSERT_TRUE(platform::env_set("LC_ALL", "en_US.UTF-8"));
  EXPECT_EQ(app_display_name(), "Pelk");
}

}  // namespace
}  // namespace tivar::shell
