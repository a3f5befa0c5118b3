#include "manifest/app_manifest.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "manifest/manifest_thread.hpp"

namespace tivar::manifest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Key;

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AppManifest, CarriesTheIdentityAndSettings) {
  auto m = try_build_app_manifest(embedded_assets());
  ASSERT_TRUE(m.ok()) << m.error();
  const AppSettings& s = m->settings;
  EXPECT_EQ(s.product_name, "Tivar-pelk");
  EXPECT_EQ(s.version, "2.4.0");
  EXPECT_EQ(s.identifier, "io.tivar.desktop.pelk");
  EXPECT_EQ(s.publisher, std::nullopt);
  EXPECT_EQ(s.frontend_dist, "../dist-stub");
  EXPECT_THAT(s.windows, IsEmpty());
  EXPECT_TRUE(s.expose_page_api);
  EXPECT_EQ(s.content_security_policy, std::nullopt);
  EXPECT_FALSE(s.freeze_prototype);
  EXPECT_THAT(s.plugin_settings, IsEmpty());

  std::vector<std::string> icon_names;
  for (const auto& p : s.bundle_icons) {
    icon_names.push_back(p.parent_path().filename().string() + "/" + p.filename().string());
    EXPECT_TRUE(std::filesystem::is_regular_file(p)) << p;
  }
  EXPECT_THAT(icon_names, ElementsAre("desktop-icons/32x32.png", "desktop-icons/128x128.png",
                                      "desktop-icons/128x128@2x.png", "desktop-icons/icon.png",
                                      "desktop-icons/icon.ico"));

  const ProductInfo& p = m->product;
  EXPECT_EQ(p.name, "Tivar-pelk");
  EXPECT_EQ(p.version.major, 2u);
  EXPECT_EQ(p.version.minor, 4u);
  EXPECT_EQ(p.version.patch, 0u);
  EXPECT_EQ(p.version.pre_release, "");
  EXPECT_EQ(p.version.build, "");
  EXPECT_EQ(p.authors, "Tivar");
  EXPECT_EQ(p.description, "Tivar desktop standalone \xE2\x80\x94 pelk");
  EXPECT_EQ(p.program_name, "tivar_pelk");
  EXPECT_THAT(*m->page_api_scripts, ElementsAre(PageScript::framework_page_api));
}

TEST(AppManifest, WindowIconIsSixteenSquareWithTransparentCorners) {
  auto m = try_build_app_manifest(embedded_assets());
  ASSERT_TRUE(m.ok()) << m.error();
  const IconImage& icon = m->default_window_icon;
  EXPECT_EQ(icon.width, 16u);
  EXPECT_EQ(icon.height, 16u);
  ASSERT_EQ(icon.rgba.size(), 1024u);
  auto alpha = [&](int x, int y) { return icon.rgba[(y * 16 + x) * 4 + 3]; };
  for (auto [x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}}) EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
  EXPECT_EQ(alpha(8, 8), 255);
}

TEST(Assets, IndexPageRoundTripsAndOtherPathsGiveNothing) {
  AssetTable t = embedded_assets();
  auto page = get_asset(t, "/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, read_file(std::filesystem::path(TIVAR_SOURCE_DIR) / "manifest/dist-stub/index.html"));
  EXPECT_TRUE(page->starts_with("<!DOCTYPE html>\n<!--"));
  EXPECT_NE(page->find("<body></body></html>\n"), std::string::npos);
  EXPECT_LT(t.entries.at("/index.html").size(), page->size());  // stored compressed

  for (auto path : {"index.html", "/index.htm", "/", "", "/INDEX.HTML", "/index.html/", "/../index.html"})
    EXPECT_EQ(get_asset(t, path), std::nullopt) << path;
  EXPECT_THAT(t.entries, ElementsAre(Key("/index.html")));
}

TEST(Assets, DamagedDataGivesNothing) {
  const unsigned char truncated[] = {0x1b, 0x03, 0x00};
  AssetTable t;
  t.entries.emplace("/a", std::span(truncated));
  auto good = embedded_assets().entries.at("/index.html");
  t.entries.emplace("/b", good.first(good.size() / 2));
  EXPECT_EQ(get_asset(t, "/a"), std::nullopt);
  EXPECT_EQ(get_asset(t, "/b"), std::nullopt);
}

TEST(SemVer, ParsesBySemanticVersioningRules) {
  struct Row {
    const char* text;
    bool ok;
    uint64_t major, minor, patch;
    const char* pre;
    const char* build;
  } rows[] = {
      {"2.4.0", true, 2, 4, 0, "", ""},
      {"0.0.0", true, 0, 0, 0, "", ""},
      {"1.2.3-rc.1+build.007", true, 1, 2, 3, "rc.1", "build.007"},
      {"1.0.0-x-y.0a+-", true, 1, 0, 0, "x-y.0a", "-"},
      {"18446744073709551615.0.0", true, 18446744073709551615u, 0, 0, "", ""},
      {"18446744073709551616.0.0", false},
      {"1.2", false},
      {"1.2.3.4", false},
      {"01.2.3", false},
      {"1.2.3-01", false},
      {"1.2.3-", false},
      {"1.2.3+", false},
      {"1.2.3-a..b", false},
      {"v1.2.3", false},
      {"1.2.3 ", false},
      {"", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    auto v = parse_semver(row.text);
    ASSERT_EQ(v.ok(), row.ok);
    if (!row.ok) continue;
    EXPECT_EQ(v->major, row.major);
    EXPECT_EQ(v->minor, row.minor);
    EXPECT_EQ(v->patch, row.patch);
    EXPECT_EQ(v->pre_release, row.pre);
    EXPECT_EQ(v->build, row.build);
  }
}

TEST(ManifestThread, RunsTheBodyOnAnEightMebibyteStackAndJoinsIt) {
  struct Seen {
    size_t stack = 0;
    bool other_thread = false;
    pthread_t caller;
  } seen{0, false, pthread_self()};
  run_on_big_stack([](void* p) {
    auto* s = static_cast<Seen*>(p);
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &s->stack);
    pthread_attr_destroy(&attr);
    s->other_thread = !pthread_equal(pthread_self(), s->caller);
  }, &seen);
  EXPECT_GE(seen.stack, kManifestStackBytes);
  EXPECT_TRUE(seen.other_thread);

  AppManifest m = build_manifest_on_big_stack(embedded_assets());
  EXPECT_EQ(m.access.allowed.size(), 112u);
  EXPECT_TRUE(get_asset(*m.assets, "/index.html").has_value());
}

#if defined(__SANITIZE_ADDRESS__)
#define TIVAR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TIVAR_UNDER_ASAN 1
#endif
#endif

// Leaves the process a little more address space than it uses, far less than 8 MiB.
[[maybe_unused]] void start_with_little_address_space() {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  rlimit limit{used + (1u << 20), used + (1u << 20)};
  setrlimit(RLIMIT_AS, &limit);
  run_on_big_stack([](void*) {}, nullptr);
}

TEST(ManifestThreadDeathTest, NoRoomForTheStackIsFatalWithTheSystemsReason) {
#ifdef TIVAR_UNDER_ASAN
  GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(start_with_little_address_space(),
               "^unable to create thread with 8MiB stack: Resource temporarily unavailable\n$");
#endif
}

}  // namespace
}  // namespace tivar::manifest
