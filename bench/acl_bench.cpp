// The cost of one access check. The worst case is a remote page that no grant admits: every
// one of the four grants is tried before the call is refused.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "manifest/access_check.hpp"
#include "tivar/config.hpp"

namespace {

using tivar::manifest::AccessControl;
using tivar::manifest::CallerPage;

const AccessControl& acl() {
  static const AccessControl built = [] {
    auto r = tivar::manifest::build_access_control();
    if (!r) std::abort();
    return std::move(*r);
  }();
  return built;
}

void BM_CheckRefusedForeignPage(benchmark::State& state) {
  CallerPage page{.local = false,
                  .url = {.protocol = "https", .hostname = "evil.example", .pathname = "/app/pelk",
                          .search = "standalone=1"}};
  for (auto _ : state) benchmark::DoNotOptimize(tivar::manifest::check_call(acl(), "plugin:window|title", page, "main", "main"));
}
BENCHMARK(BM_CheckRefusedForeignPage);

// A sub-domain page passes only through the last grant, after two failed origin matches.
void BM_CheckAdmittedThroughLastGrant(benchmark::State& state) {
  std::string host = std::string("a.b.") + tivar::config::kPlatformDomain;
  CallerPage page{.local = false, .url = {.protocol = "https", .hostname = host, .pathname = "/x"}};
  for (auto _ : state) benchmark::DoNotOptimize(tivar::manifest::check_call(acl(), "tivar_window_ctl", page, "private-1", "private-1"));
}
BENCHMARK(BM_CheckAdmittedThroughLastGrant);

void BM_CheckRefusedWindowLabel(benchmark::State& state) {
  CallerPage page{.local = false, .url = {.protocol = "https", .hostname = tivar::config::kAppHost, .pathname = "/"}};
  for (auto _ : state) benchmark::DoNotOptimize(tivar::manifest::check_call(acl(), "tivar_window_ctl", page, "tivar-game", "tivar-game"));
}
BENCHMARK(BM_CheckRefusedWindowLabel);

void BM_BuildAccessControl(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tivar::manifest::build_access_control());
}
BENCHMARK(BM_BuildAccessControl);

}  // namespace
