#pragma once
// One run of the user benchmarks: start a program on the bench page (bench/pages/app/pelk/
// user.html) inside the e2e sandbox, measure it while the page goes through its phases,
// end it.

#include <string>
#include <vector>

namespace tivar::bench {

struct RunSettings {
  std::vector<std::string> argv;  // the program and its arguments, the page's address last
  std::vector<std::string> env;   // "NAME=value", the whole environment
  int settle_s = 2;               // after the first paint, before memory and the idle window
  int idle_s = 30;
  bool thread_detail = false;  // print each UI thread's idle wake-ups
};

// Stall of the page's "/__bench/idle" request: long enough for the settling and the idle
// window, with room for a slow poll.
inline int idle_stall_s(const RunSettings& s) { return s.settle_s + s.idle_s + 5; }
// Stall of "/__bench/cpu-begin" and "/__bench/cpu-end", during which the CPU is sampled.
inline constexpr double kCpuStallS = 1.0;
// Stall of "/__bench/kept": the page idles after the calls, so that the engine's collector
// has run when the web process's memory is read again near its end.
inline constexpr double kKeptStallS = 10.0;
inline constexpr double kKeptSampleS = 8.0;

struct RunResult {
  std::string error;  // empty: every figure below is in
  double first_paint_ms = 0;
  double pss_mib = 0, ui_pss_mib = 0;
  double idle_wakeups_per_s = 0;  // of the UI process, every thread
  std::vector<double> round_trip_us;
  std::vector<double> calls_per_s;
  double cpu_us_per_call = 0, ui_cpu_us_per_call = 0, web_cpu_us_per_call = 0;
  double web_pss_bytes_per_call = 0;  // growth over the calls in flight
  double web_pss_kept_bytes_per_call = 0;  // what of it is left after an idle while
};

RunResult run_once(const RunSettings& settings);

}  // namespace tivar::bench
