#include "bench/user_run.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "bench/process_memory.hpp"
#include "bench/process_stats.hpp"
#include "platform/clock.hpp"
#include "tests/fixtures/standin.hpp"

namespace tivar::bench {
namespace {

namespace sd = tivar::standin;
using namespace std::chrono_literals;

// Thrown by the waits and measurements below and caught in run_once, where `why` becomes the
// result's error.
struct Failed {
  std::string why;
};

pid_t spawn_in_own_group(const RunSettings& s) {
  std::vector<char*> argv, envp;
  for (const auto& a : s.argv) argv.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : s.env) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 means the child's own pid becomes its group id, which is what lets stop_group signal
  // -pid.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  // 0 stands for failure and must not reach stop_group: kill(-0, ...) would signal the benchmark's
  // own group.
  if (posix_spawn(&pid, argv[0], nullptr, &attr, argv.data(), envp.data()) != 0) pid = 0;
  posix_spawnattr_destroy(&attr);
  return pid;
}

// The whole group: the UI process and the web and network processes it started.
void stop_group(pid_t pid) {
  kill(-pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) != 0) break;  // ended, or reaped already
    std::this_thread::sleep_for(50ms);
  }
  // The leader may have ended before its children, so the group is killed even after an early
  // break; the wait above lasts 5 s at most (100 polls of 50 ms).
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, WNOHANG);
}

// The page's request to `path`, or why it did not come: the page failed, or the program ended.
sd::Request wait_for(pid_t pid, const std::string& path, std::chrono::seconds deadline) {
  std::optional<sd::Request> found;
  std::string failure;
  sd::wait_until(
      [&] {
        // Each poll reads the whole log again, so a request that came during an earlier
        // measurement is still found; of several to one path, the last counts.
        auto log = sd::read_log();
        for (auto& r : log ? *log : std::vector<sd::Request>{}) {
          const std::string route = r.path.substr(0, r.path.find('?'));
          if (route == path) found = r;
          if (route == "/__report/failed") failure = "the page failed: " + r.body;
        }
        if (!found && failure.empty() && waitpid(pid, nullptr, WNOHANG) == pid) failure = "the program ended";
        return found || !failure.empty();
      },
      deadline);
  if (found) return *found;
  throw Failed{failure.empty() ? "no " + path + " within " + std::to_string(deadline.count()) + " s" : failure};
}

void sleep_until_ms(std::int64_t when) {
  std::int64_t left = when - platform::now_ms();
  if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(left));
}

// Linux keeps 15 bytes of a process name, which cuts the final "s" off "WebKitWebProcess".
bool is_web_process(pid_t p) { return process_name(p).starts_with("WebKitWebProces"); }

struct CpuSample {
  std::map<pid_t, PerThread> threads;
  long web_pss_kb = 0;
};

CpuSample sample_cpu(const std::vector<pid_t>& tree, const sd::Request& asked) {
  CpuSample s;
  for (pid_t p : tree) s.threads[p] = cpu_ns(p);
  for (pid_t p : tree) {
    if (is_web_process(p)) s.web_pss_kb += pss_kb(p);
  }
  // Checked after the readings, so it covers them all: with a 1 s stall, a request at 10,000 ms
  // makes a sample that ends after 11,000 ms void.
  if (platform::now_ms() > asked.t + static_cast<std::int64_t>(kCpuStallS * 1000)) {
    throw Failed{"sampled the CPU after the page had gone on (" + asked.path + ")"};
  }
  return s;
}

void measure_calls(pid_t pid, RunResult& r) {
  sd::Request begin = wait_for(pid, "/__bench/cpu-begin", 300s);
  // Taken once and used for all three readings, so that the differences compare the same
  // processes; one started later is not counted.
  const std::vector<pid_t> tree = process_tree(pid);
  CpuSample before = sample_cpu(tree, begin);
  sd::Request end = wait_for(pid, "/__bench/cpu-end", 600s);
  CpuSample after = sample_cpu(tree, end);
  const double calls = end.json_body().value("calls", 0.0);
  if (calls <= 0) throw Failed{"no call count at the end of the calls in flight"};
  double all_ns = 0, ui_ns = 0, web_ns = 0;
  for (pid_t p : tree) {
    const double ns = static_cast<double>(added(before.threads[p], after.threads[p]));
    all_ns += ns;
    if (p == pid) ui_ns += ns;
    if (is_web_process(p)) web_ns += ns;
  }
  r.cpu_us_per_call = all_ns / calls / 1000;
  r.ui_cpu_us_per_call = ui_ns / calls / 1000;
  r.web_cpu_us_per_call = web_ns / calls / 1000;
  // Negative when the web processes shrank. Growth of 200 KiB over 100,000 calls gives 200 * 1024
  // / 100,000 = 2.05 B per call.
  r.web_pss_bytes_per_call = static_cast<double>(after.web_pss_kb - before.web_pss_kb) * 1024 / calls;

  // Garbage waits for the collector; what is still there after an idle while is kept.
  sd::Request kept = wait_for(pid, "/__bench/kept", 60s);
  sleep_until_ms(kept.t + static_cast<std::int64_t>(kKeptSampleS * 1000));
  long kept_kb = 0;
  for (pid_t p : tree) {
    if (is_web_process(p)) kept_kb += pss_kb(p);
  }
  r.web_pss_kept_bytes_per_call = static_cast<double>(kept_kb - before.web_pss_kb) * 1024 / calls;
}

void measure_idle(pid_t pid, const RunSettings& s, const sd::Request& paint, RunResult& r) {
  sleep_until_ms(paint.t + s.settle_s * 1000);
  long pss = 0;
  for (pid_t p : process_tree(pid)) pss += pss_kb(p);
  r.pss_mib = pss / 1024.0;
  r.ui_pss_mib = pss_kb(pid) / 1024.0;

  const PerThread before = voluntary_switches(pid);
  std::this_thread::sleep_for(std::chrono::seconds(s.idle_s));
  const PerThread after = voluntary_switches(pid);
  r.idle_wakeups_per_s = static_cast<double>(added(before, after)) / s.idle_s;
  if (s.thread_detail) {
    for (const auto& [tid, n] : after) {
      auto was = before.find(tid);
      // A thread born inside the window has no earlier count, so all its switches count as new.
      const long long woke = n - (was == before.end() ? 0 : was->second);
      if (woke > 0) {
        std::printf("  thread %d %s: %lld wake-ups\n", tid, process_name(tid).c_str(), woke);
      }
    }
  }
  sd::Request idle = wait_for(pid, "/__bench/idle", 10s);
  if (platform::now_ms() > idle.t + idle_stall_s(s) * 1000) throw Failed{"the idle window ran past the page's wait"};
}

}  // namespace

RunResult run_once(const RunSettings& settings) {
  RunResult r;
  // Must come before the start: a paint or failure left in the log by the previous program would
  // be taken for this one's.
  if (!sd::clear_log()) {
    r.error = "cannot clear the stand-in's log";
    return r;
  }
  const std::int64_t start = platform::now_ms();
  const pid_t pid = spawn_in_own_group(settings);
  if (pid == 0) {
    r.error = "cannot start " + settings.argv[0];
    return r;
  }
  try {
    sd::Request paint = wait_for(pid, "/__report/paint", 90s);
    r.first_paint_ms = static_cast<double>(paint.t - start);
    measure_idle(pid, settings, paint, r);
    measure_calls(pid, r);
    nlohmann::json done = wait_for(pid, "/__report/done", 120s).json_body();
    r.round_trip_us = done.value("round_trip_us", std::vector<double>{});
    r.calls_per_s = done.value("calls_per_s", std::vector<double>{});
    if (r.round_trip_us.empty() || r.calls_per_s.empty()) r.error = "the page reported no calls";
  } catch (const Failed& f) {
    r.error = f.why;
  }
  stop_group(pid);
  return r;
}

}  // namespace tivar::bench
