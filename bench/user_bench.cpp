// What users do, in the real shell beside a bare GTK + WebKitGTK window (bench/bare_window.c,
// not linked with the project), both on the same remote page of the stand-in platform:
// start to first paint, the process tree's memory, idle wake-ups of the UI process, round
// trips of the shell command `tts_available` (no speech tool on PATH) one after another and
// 100 in flight, with the CPU time per call of every process. The two alternate within each
// round, in turn first; every ratio is the median over rounds of shell/bare in that round.
//
//   bench/run-user [--rounds N] [--idle SECONDS]   (starts the sandbox and this, then the plot)
//   inside the sandbox: build/bench/user_bench --out DIR [--rounds N] [--idle S] [--threads]
//     --threads: each UI thread's idle wake-ups; --shell/--bare PROGRAM: other builds to compare
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/user_run.hpp"
#include "tests/fixtures/standin.hpp"
#include "tivar/config.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace sd = tivar::standin;
using tivar::bench::RunResult;
using tivar::bench::RunSettings;

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The page, cross-origin isolated (for a fine performance.now()), and the phases' stalls.
bool script_the_platform(const RunSettings& s) {
  const auto isolated_page = nlohmann::json{
      {"headers",
       {{"Content-Type", "text/html; charset=utf-8"},
        {"Cross-Origin-Opener-Policy", "same-origin"},
        {"Cross-Origin-Embedder-Policy", "require-corp"}}},
      {"body", read_text(fs::path(TIVAR_BENCH_PAGES) / "app/pelk/user.html")}};
  const auto stall = [](double seconds) { return nlohmann::json{{"status", 204}, {"stall_headers_s", seconds}}; };
  auto set = sd::set_replies({{"GET /app/pelk/user", isolated_page},
                              {"POST /__bench/idle", stall(tivar::bench::idle_stall_s(s))},
                              {"POST /__bench/cpu-begin", stall(tivar::bench::kCpuStallS)},
                              {"POST /__bench/cpu-end", stall(tivar::bench::kCpuStallS)},
                              {"POST /__bench/kept", stall(tivar::bench::kKeptStallS)}});
  if (!set) std::fprintf(stderr, "user_bench: %s\n", set.error().c_str());
  return set.ok();
}

// The environment of both programs: the speech tool's probe ("which") finds nothing.
std::vector<std::string> program_env(const fs::path& tmp) {
  const fs::path bin = tmp / "user-bench-path";
  fs::create_directories(bin);
  std::error_code ec;
  fs::create_symlink("/usr/bin/which", bin / "which", ec);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    if (!kv.starts_with("PATH=") && !kv.starts_with("TIVAR_SHARED_SIGNIN=")) env.push_back(kv);
  }
  env.push_back("PATH=" + bin.string());
  env.push_back("WEBKIT_DISABLE_DMABUF_RENDERER=1");
  env.push_back("WEBKIT_DISABLE_COMPOSITING_MODE=1");
  return env;
}

struct Pair {
  RunResult shell, bare;
};

struct Row {
  const char* metric;
  std::function<double(const RunResult&)> of;
  const char* format;
};

// Figures of one run that the table shows.
std::vector<Row> rows() {
  return {
      {"start to first paint, ms", [](const RunResult& r) { return r.first_paint_ms; }, "%.0f"},
      {"process-tree PSS, MiB", [](const RunResult& r) { return r.pss_mib; }, "%.1f"},
      {"UI process PSS, MiB", [](const RunResult& r) { return r.ui_pss_mib; }, "%.1f"},
      {"sequential round trip, median us", [](const RunResult& r) { return median(r.round_trip_us); }, "%.1f"},
      {"100 in flight, calls/s", [](const RunResult& r) { return median(r.calls_per_s); }, "%.0f"},
      {"CPU per call, all processes, us", [](const RunResult& r) { return r.cpu_us_per_call; }, "%.1f"},
      {"CPU per call, UI process, us", [](const RunResult& r) { return r.ui_cpu_us_per_call; }, "%.1f"},
      {"CPU per call, web process, us", [](const RunResult& r) { return r.web_cpu_us_per_call; }, "%.1f"},
      {"web process PSS growth in flight, B/call", [](const RunResult& r) { return r.web_pss_bytes_per_call; }, "%.2f"},
      {"web process PSS kept after the calls and an idle while, B/call",
       [](const RunResult& r) { return r.web_pss_kept_bytes_per_call; }, "%.2f"},
      {"idle UI wake-ups over the idle window, /s", [](const RunResult& r) { return r.idle_wakeups_per_s; }, "%.2f"},
  };
}

std::string fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

std::string table(const std::vector<Pair>& pairs, int idle_s) {
  std::string out = "| metric | shell | bare | shell/bare | shell - bare |\n|---|---|---|---|---|\n";
  for (const Row& row : rows()) {
    std::vector<double> shell, bare, ratio, diff;
    for (const Pair& p : pairs) {
      const double s = row.of(p.shell), b = row.of(p.bare);
      shell.push_back(s);
      bare.push_back(b);
      if (s > 0 && b > 0) ratio.push_back(s / b);  // a ratio of growths that can be negative says nothing
      diff.push_back(s - b);
    }
    std::string metric = row.metric;
    if (metric.starts_with("idle")) metric = "idle UI-process wake-ups over " + std::to_string(idle_s) + " s, /s";
    out += "| " + metric + " | " + fmt(row.format, median(shell)) + " | " + fmt(row.format, median(bare)) + " | " +
           (ratio.empty() ? "-" : fmt("%.2f", median(ratio))) + " | " + fmt(row.format, median(diff)) + " |\n";
  }
  out += "\n" + std::to_string(pairs.size()) +
         " rounds; each figure is the median over rounds, each ratio and difference the median of the rounds' "
         "paired ones. Round trip: mean of 10 sequential calls per sample; in flight: 5 runs of 20,000 calls; "
         "CPU: every thread of every process of the program's tree over those runs.\n";
  return out;
}

void write_samples(const fs::path& path, const std::vector<Pair>& pairs, bool shell) {
  std::ofstream out(path);
  for (const Pair& p : pairs) {
    for (double us : (shell ? p.shell : p.bare).round_trip_us) out << us << "\n";
  }
}

void print_run(int round, const char* kind, const RunResult& r) {
  if (!r.error.empty()) {
    std::printf("round %d %-5s failed: %s\n", round, kind, r.error.c_str());
    return;
  }
  std::printf("round %d %-5s paint %.0f ms, PSS %.1f MiB (UI %.1f), idle %.2f wake-ups/s, round trip %.1f us, "
              "%.0f calls/s, CPU %.1f us/call (UI %.1f, web %.1f), web PSS %+.2f B/call (kept %+.2f)\n",
              round, kind, r.first_paint_ms, r.pss_mib, r.ui_pss_mib, r.idle_wakeups_per_s, median(r.round_trip_us),
              median(r.calls_per_s), r.cpu_us_per_call, r.ui_cpu_us_per_call, r.web_cpu_us_per_call,
              r.web_pss_bytes_per_call, r.web_pss_kept_bytes_per_call);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  RunSettings base;
  fs::path out = ".";
  std::string shell_bin = TIVAR_PELK_BIN, bare_bin = TIVAR_BARE_WINDOW_BIN;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--idle" && i + 1 < argc) base.idle_s = std::max(1, std::atoi(argv[++i]));
    else if (a == "--out" && i + 1 < argc) out = argv[++i];
    else if (a == "--threads") base.thread_detail = true;
    else if (a == "--shell" && i + 1 < argc) shell_bin = argv[++i];
    else if (a == "--bare" && i + 1 < argc) bare_bin = argv[++i];
    else {
      std::fprintf(stderr, "usage: user_bench [--rounds N] [--idle SECONDS] [--out DIR] [--threads]\n"
                           "                  [--shell PROGRAM] [--bare PROGRAM]\n");
      return 2;
    }
  }
  const char* tmp = std::getenv("TIVAR_SANDBOX_TMP");
  if (!tmp) {
    std::fprintf(stderr, "user_bench: run it inside the e2e sandbox (bench/run-user does)\n");
    return 2;
  }
  if (!script_the_platform(base)) return 1;
  base.env = program_env(tmp);
  const std::string page = std::string("https://") + tivar::config::kAppHost + "/app/pelk/user?kind=";

  std::vector<Pair> pairs;
  for (int round = 1; round <= rounds; ++round) {
    Pair p;
    auto run = [&](bool shell) {
      RunSettings s = base;
      s.argv = {shell ? shell_bin : bare_bin, page + (shell ? "shell" : "bare")};
      (shell ? p.shell : p.bare) = tivar::bench::run_once(s);
      print_run(round, shell ? "shell" : "bare", shell ? p.shell : p.bare);
    };
    const bool shell_first = round % 2 == 0;
    run(shell_first);
    run(!shell_first);
    if (p.shell.error.empty() && p.bare.error.empty()) pairs.push_back(std::move(p));
  }
  if (pairs.empty()) {
    std::fprintf(stderr, "user_bench: no round completed\n");
    return 1;
  }
  fs::create_directories(out);
  const std::string text = table(pairs, base.idle_s);
  std::ofstream(out / "user-bench.md") << text;
  write_samples(out / "round-trip-shell.txt", pairs, true);
  write_samples(out / "round-trip-bare.txt", pairs, false);
  std::printf("\n%s", text.c_str());
  return 0;
}
