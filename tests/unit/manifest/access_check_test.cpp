#include "manifest/access_check.hpp"

#include <gtest/gtest.h>

#include "tests/unit/urlpattern/split_url.hpp"
#include "tivar/config.hpp"

namespace tivar::manifest {

void PrintTo(const AccessDecision& decision, std::ostream* out) {
  *out << (decision.allowed ? "allowed" : "refused: " + decision.refusal);
}

namespace {

const AccessControl& acl() {
  static const AccessControl built = [] {
    auto r = build_access_control();
    EXPECT_TRUE(r.ok()) << r.error();
    return std::move(*r);
  }();
  return built;
}

CallerPage remote_page(const std::string& url) {
  auto parts = testing::split_url(url);
  EXPECT_TRUE(parts.has_value()) << url;
  return CallerPage{.local = false, .url = parts.value_or(urlpattern::UrlParts{})};
}

const std::string kApp = std::string("https://") + config::kAppHost;
const std::string kDomain = config::kPlatformDomain;

TEST(AccessCheck, AppOriginInTheMainWindowMayCallEveryGrantedCommand) {
  auto page = remote_page(kApp + "/app/pelk?standalone=1&sv=2.4.0.12");
  for (const auto& [key, grants] : acl().allowed)
    EXPECT_EQ(check_call(acl(), key, page, "main", "main"), AccessDecision::allow()) << key;
}

TEST(AccessCheck, AWindowLabelledTivarGameMayCallNothing) {
  auto page = remote_page(kApp + "/app/pelk");
  for (const auto& [key, grants] : acl().allowed)
    EXPECT_EQ(check_call(acl(), key, page, "tivar-game", "tivar-game"),
              AccessDecision::refuse("Command " + key + " not allowed by ACL"));
}

TEST(AccessCheck, WindowLabelsMustMatchAPatternWholeAndWithLetterCase) {
  struct Row {
    const char* label;
    bool admitted;
  } rows[] = {
      {"main", true},           {"private-", true},        {"private-room-7", true}, {"tivar-battle-", true},
      {"tivar-battle-42", true}, {"tivar-battle", false},  {"Private-x", false},     {"tivar-Battle-1", false},
      {"MAIN", false},          {"main2", false},          {"xprivate-1", false},    {"", false},
  };
  auto page = remote_page(kApp + "/app/pelk");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(check_call(acl(), "tivar_open_window", page, row.label, row.label).allowed, row.admitted);
  }
}

TEST(AccessCheck, RemotePagesPassOnlyOnThePlatformsHttpsHosts) {
  struct Row {
    std::string url;
    bool admitted;
  } rows[] = {
      {kApp + "/app/pelk?standalone=1&sv=2.4.0.12", true},
      {kApp + "/api/sso/session?ticket=t&next=%2Fapp#top", true},  // after the sign-in hand-off
      {kApp, true},
      {std::string("HTTPS://") + config::kAppHost + "/x", true},
      {std::string("https://") + config::kSecondHost + "/", true},
      {"https://a." + kDomain + "/", true},
      {"https://a.b.c." + kDomain + "/deep?q#h", true},
      {"https://" + kDomain + "/", false},             // the bare domain
      {"https://" + kDomain + ".evil.example/", false},
      {"https://evil" + kDomain + "/", false},
      {"https://example.com/", false},
      {kApp + "@evil.example/", false},  // the app host as a user name
      {std::string("http://") + config::kAppHost + "/app/pelk", false},
      {std::string("wss://") + config::kAppHost + "/", false},
      {kApp + ":8443/app/pelk", false},  // an origin pattern without a port admits only the default one
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(check_call(acl(), "tivar_window_ctl", remote_page(row.url), "main", "main").allowed, row.admitted);
  }
}

TEST(AccessCheck, LocalPagesPassThroughTheLocalGrantInPermittedWindowsOnly) {
  CallerPage local{.local = true};
  EXPECT_EQ(check_call(acl(), "tivar_app_ready", local, "main", "main"), AccessDecision::allow());
  EXPECT_EQ(check_call(acl(), "plugin:event|listen", local, "private-1", "private-1"), AccessDecision::allow());
  EXPECT_EQ(check_call(acl(), "tivar_app_ready", local, "tivar-game", "tivar-game"),
            AccessDecision::refuse("Command tivar_app_ready not allowed by ACL"));
}

TEST(AccessCheck, UngrantedCommandsAreRefusedWithTheirFullKey) {
  CallerPage local{.local = true};
  auto app = remote_page(kApp + "/app/pelk");
  for (std::string key : {"plugin:window|set_size", "plugin:window|close", "plugin:webview|create_webview_window",
                          "tivar_not_a_command", "plugin:window|title|x", ""}) {
    SCOPED_TRACE(key);
    const auto refused = AccessDecision::refuse("Command " + key + " not allowed by ACL");
    EXPECT_EQ(check_call(acl(), key, app, "main", "main"), refused);
    EXPECT_EQ(check_call(acl(), key, local, "main", "main"), refused);
  }
}

TEST(AccessCheck, CommandsWithoutAHandlerStillPassTheCheck) {
  auto app = remote_page(kApp + "/app/pelk");
  for (auto key : {"ruvo_devtools", "ruvo_private_window", "ruvo_set_options"})
    EXPECT_EQ(check_call(acl(), key, app, "main", "main"), AccessDecision::allow()) << key;
}

TEST(AccessCheck, AMatchingDenyWinsOverTheAllow) {
  AccessControl denying = acl();
  denying.denied["tivar_gate_open"] = denying.allowed.at("tivar_gate_open");
  auto app = remote_page(kApp + "/app/pelk");
  EXPECT_EQ(check_call(denying, "tivar_gate_open", app, "main", "main"),
            AccessDecision::refuse("Command tivar_gate_open not allowed by ACL"));
  EXPECT_EQ(check_call(denying, "tivar_gate_show", app, "main", "main"), AccessDecision::allow());
}

}  // namespace
}  // namespace tivar::manifest
