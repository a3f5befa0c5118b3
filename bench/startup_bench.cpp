// Cold start of the whole shell against a bare WebKitGTK window, in one run, inside the e2e
// sandbox: both open the same page of the stand-in platform, which reports itself loaded;
// the time is from the start of the process to that report, and the memory is the PSS of
// the whole process tree (UI, web and network processes) once the page is in.
//
//   tests/e2e/sandbox --pages bench/pages -- build/bench/startup_bench [ROUNDS]
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/process_memory.hpp"
#include "platform/clock.hpp"
#include "tests/fixtures/standin.hpp"

extern char** environ;

namespace {

namespace sd = tivar::standin;
using namespace std::chrono_literals;

const char* kPage = "https://app.tivar.ir/app/pelk/loaded";

// The baseline: one GTK window with one web view on the page, nothing else.
[[noreturn]] void bare_child(const std::string& url) {
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  gtk_widget_show_all(window);
  gtk_main();
  std::exit(0);
}

struct Sample {
  double ms = -1;
  double pss_mib = 0;
  size_t processes = 0;
};

Sample measure(const std::vector<std::string>& argv_s, const std::string& tag) {
  std::vector<char*> argv;
  for (const auto& a : argv_s) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::int64_t start = tivar::platform::now_ms();
  pid_t pid = 0;
  Sample s;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return s;
  auto report = sd::wait_for_request("POST", "/__report/loaded", 60s);
  for (const auto& r : sd::requests_to("POST", "/__report/loaded"))
    if (r.path.find("kind=" + tag) != std::string::npos) s.ms = static_cast<double>(r.t - start);
  std::this_thread::sleep_for(500ms);  // let the processes settle
  const std::vector<pid_t> tree = tivar::bench::process_tree(pid);
  long pss = 0;
  for (pid_t p : tree) pss += tivar::bench::pss_kb(p);
  s.pss_mib = pss / 1024.0;
  s.processes = tree.size();
  for (pid_t p : tree) kill(p, SIGTERM);
  waitpid(pid, nullptr, 0);
  (void)report;
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--bare-child") bare_child(argv[2]);
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  setenv("TIVAR_SHARED_SIGNIN", "0", 1);
  std::vector<double> bare_ms, shell_ms, bare_pss, shell_pss;
  for (int i = 0; i < rounds; ++i) {
    (void)sd::clear_log();
    Sample b = measure({argv[0], "--bare-child", std::string(kPage) + "?kind=bare"}, "bare");
    (void)sd::clear_log();
    Sample s = measure({TIVAR_PELK_BIN, std::string(kPage) + "?kind=shell"}, "shell");
    std::printf("round %d: bare %.0f ms %.1f MiB (%zu processes), shell %.0f ms %.1f MiB (%zu processes)\n", i + 1,
                b.ms, b.pss_mib, b.processes, s.ms, s.pss_mib, s.processes);
    bare_ms.push_back(b.ms);
    shell_ms.push_back(s.ms);
    bare_pss.push_back(b.pss_mib);
    shell_pss.push_back(s.pss_mib);
  }
  double bm = median(bare_ms), smd = median(shell_ms), bp = median(bare_pss), sp = median(shell_pss);
  std::printf("median: bare %.0f ms %.1f MiB, shell %.0f ms %.1f MiB; shell/bare time %.2f, memory %.2f\n", bm, bp,
              smd, sp, smd / bm, sp / bp);
  return 0;
}
