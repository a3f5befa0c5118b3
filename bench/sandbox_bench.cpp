// How long the e2e sandbox takes to come up and go away, and one request to the stand-in
// server from inside it (run this binary through the sandbox for that one; outside it is
// skipped).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/env.hpp"
#include "platform/process.hpp"
#include "tests/fixtures/standin.hpp"

namespace {

const std::string kSandbox = std::string(TIVAR_SOURCE_DIR) + "/tests/e2e/sandbox";

void run_sandbox(benchmark::State& state, std::vector<std::string> args) {
  if (tivar::platform::env_raw("TIVAR_SANDBOX_TMP")) {
    state.SkipWithError("already inside a sandbox");
    return;
  }
  args.insert(args.end(), {"--", "true"});
  for (auto _ : state) {
    auto outcome = tivar::platform::run_process({.program = kSandbox, .args = args});
    if (!outcome || outcome->exit_code != 0) state.SkipWithError("sandbox failed");
  }
}

void BM_SandboxFull(benchmark::State& state) { run_sandbox(state, {}); }
void BM_SandboxNoDisplay(benchmark::State& state) { run_sandbox(state, {"--no-display"}); }
void BM_SandboxBare(benchmark::State& state) {
  run_sandbox(state, {"--no-display", "--no-server"});
}
BENCHMARK(BM_SandboxFull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SandboxNoDisplay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SandboxBare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// A fresh TLS connection per request, as the shell's client makes them.
void BM_StandinRequest(benchmark::State& state) {
  if (!tivar::platform::env_raw("TIVAR_STANDIN_CONTROL")) {
    state.SkipWithError("not inside the sandbox");
    return;
  }
  for (auto _ : state) {
    auto reply = tivar::standin::http({.url = tivar::standin::control_url() + "/replies"});
    if (!reply || reply->status != 200) state.SkipWithError("request failed");
  }
}
BENCHMARK(BM_StandinRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
