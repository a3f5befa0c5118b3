// The invoke bridge against a bare WebKitGTK window with a plain script-message handler, in
// one run: round trip page -> handler -> reply with a small payload. And cold start to the
// first page loaded, with the process tree's memory (PSS), framework vs bare window.
//
//   xvfb-run -a bench/framework_bench                 round trips (Google Benchmark)
//   bench/framework_bench --cold                      cold start and PSS of both kinds
//
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_memory.hpp"
#include "framework/app.hpp"
#include "framework/invoke.hpp"
#include "framework/native_webview.hpp"
#include "framework/window.hpp"
#include "manifest/app_manifest.hpp"

namespace fw = tivar::fw;

// posix_spawn in cold() passes this environment on, so the variables that main sets reach the
// measured child too.
extern char** environ;

namespace {

// main and the setup callback fill these in before the benchmark thread starts; that thread then
// reads them without a lock. In a cold-start child only g_app is ever set, and only for the
// framework kind.
fw::App g_app;
fw::Window g_fw_window;
GtkWidget* g_bare_view = nullptr;

// performance.now() is coarsened to a millisecond here, so the page times batches of calls and
// reports each batch's mean per call; median and p99 are over those batch means.
constexpr int kBatches = 200;
// One pass makes 200 * 50 = 10000 calls. A batch that takes 5 ms yields the sample 5 * 1000 / 50 =
// 100 us per call.
constexpr int kBatch = 50;

// Builds the body of an async function, not a whole script: it uses await and return at the top
// level. The call text is pasted in as it stands and may use i, which runs on from 0 to 9999
// across the batches. The result is one string of 200 numbers with spaces between, which report()
// parses.
std::string loop_body(const std::string& call) {
  return "const t = []; let i = 0; for (let b = 0; b < " + std::to_string(kBatches) +
         "; b++) { const s = performance.now(); for (let k = 0; k < " + std::to_string(kBatch) +
         "; k++, i++) await " + call + "; t.push((performance.now() - s) * 1000 / " + std::to_string(kBatch) +
         "); } return t.join(' ');";
}

// Blocks until the bare page has answered, so it must run off the loop's thread: the completion
// callback is delivered by that loop and would never come. A script that fails gives an empty
// string, which report() turns into "no samples".
std::string run_in_bare(const std::string& body) {
  // A promise can only be moved, and the shared pointer lets the lambda that carries it be copied.
  // The future is taken first, because the promise itself is moved to the heap for the C callback,
  // which deletes it.
  auto done = std::make_shared<std::promise<std::string>>();
  auto fut = done->get_future();
  fw::run_on_loop(g_app, [body, done]() {
    webkit_web_view_call_async_javascript_function(
        WEBKIT_WEB_VIEW(g_bare_view), body.data(), static_cast<gssize>(body.size()), nullptr, nullptr,
        nullptr, nullptr,
        [](GObject* src, GAsyncResult* res, gpointer data) {
          auto* p = static_cast<std::promise<std::string>*>(data);
          JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, nullptr);
          char* s = v ? jsc_value_to_string(v) : g_strdup("");
          // set_value copies the text into a std::string, so s can be freed straight after.
          p->set_value(s);
          g_free(s);
          if (v) g_object_unref(v);
          delete p;
        },
        new std::promise<std::string>(std::move(*done)));
  });
  return fut.get();
}

void report(benchmark::State& state, const std::string& samples) {
  std::vector<double> us;
  std::istringstream in(samples);
  for (double v; in >> v;) us.push_back(v);
  if (us.empty()) {
    state.SkipWithError("no samples");
    return;
  }
  std::sort(us.begin(), us.end());
  // Each sample is a mean per call, so the sum times the batch size is the whole time in
  // microseconds. With 200 samples of 100 us, total is 1000000, which gives 10000 calls per second
  // and an iteration time of 1 s.
  double total = std::accumulate(us.begin(), us.end(), 0.0) * kBatch;
  state.counters["median_us"] = us[us.size() / 2];
  // The samples are sorted by now; with 200 of them this is index 198, and the median above is
  // index 100.
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  state.counters["calls_per_s"] = 1e6 * static_cast<double>(us.size() * kBatch) / total;
  state.SetIterationTime(total / 1e6);
}

void BM_InvokeRoundTrip_Framework(benchmark::State& state) {
  const std::string body = loop_body("window.__TIVAR_PAGE__.core.invoke('tivar_app_ready', {n: i})");
  for (auto _ : state) report(state, fw::evaluate_js_wait(g_fw_window, body).value());
}

void BM_InvokeRoundTrip_BareWebKit(benchmark::State& state) {
  const std::string body = loop_body("window.webkit.messageHandlers.bare.postMessage({n: i})");
  for (auto _ : state) report(state, run_in_bare(body));
}

// Manual time, since the clock that counts is the page's own, handed over by report(). Each
// iteration is already 10000 calls, so three are enough and the library does not look for a count
// itself.
BENCHMARK(BM_InvokeRoundTrip_Framework)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvokeRoundTrip_BareWebKit)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Answers null, as bench_handler does, so both sides carry the same small reply. TRUE tells WebKit
// that the message has been dealt with.
gboolean bare_reply_cb(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* r = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, r);
  g_object_unref(r);
  return TRUE;
}

GtkWidget* bare_window(bool with_handler) {
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  if (with_handler) {
    // The signal detail, the registered name and the page's messageHandlers.bare must all agree.
    // Connecting before registering leaves no moment in which a message could arrive unheard.
    g_signal_connect(ucm, "script-message-with-reply-received::bare", G_CALLBACK(bare_reply_cb), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "bare", nullptr);
  }
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(ucm);
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(win), 640, 480);
  gtk_container_add(GTK_CONTAINER(win), view);
  gtk_widget_show_all(win);
  return view;
}

bool bench_handler(fw::Call& call) {
  if (call.command != "tivar_app_ready") return false;
  fw::reply_ok(call.reply, nullptr);
  return true;
}

fw::App build(fw::SetupFn setup) {
  fw::AppBuilder b = fw::app_builder();
  b.invoke_handler = bench_handler;
  b.setup = std::move(setup);
  auto app = fw::build_app(std::move(b), tivar::manifest::build_app_manifest(tivar::manifest::embedded_assets()));
  if (!app.ok()) {
    std::fprintf(stderr, "framework_bench: %s\n", app.error().c_str());
    std::exit(1);
  }
  return *app;
}

// ---- cold start: a child that opens one window and says "loaded" when the page is in ----

void load_finished_cb(WebKitWebView*, WebKitLoadEvent e, gpointer) {
  if (e != WEBKIT_LOAD_FINISHED) return;
  std::printf("loaded\n");
  // In a cold-start child stdout is a pipe and so fully buffered; without the flush the line would
  // stay here while the parent waits in fgets.
  std::fflush(stdout);
}

// Ends the process when the parent closes our stdin, that is when it has measured.
void exit_when_stdin_closes(std::function<void()> quit) {
  // What is read is thrown away; only end of file or an error ends the loop. quit then runs on
  // this thread, not on the main loop, so it has to hand the work over, as the bare child does
  // with g_idle_add.
  std::thread([quit]() {
    char c;
    while (read(0, &c, 1) > 0) {
    }
    quit();
  }).detach();
}

[[noreturn]] void cold_child(const std::string& kind) {
  if (kind == "bare") {
    // No framework at all: GTK, one web view on the default context, the plain main loop.
    gtk_init(nullptr, nullptr);
    GtkWidget* view = bare_window(false);
    g_signal_connect(view, "load-changed", G_CALLBACK(load_finished_cb), nullptr);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><html><body></body></html>", "http://localhost/");
    exit_when_stdin_closes([]() { g_idle_add([](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr); });
    gtk_main();
    // _exit skips the stdio flush as well as exit handlers and static destructors, so the flush is
    // done by hand.
    std::fflush(nullptr);
    _exit(0);
  }
  g_app = build([](fw::App app) -> tivar::Status<> {
    auto w = fw::build_window(app, fw::WindowSettings{.label = "main", .location = fw::AppPage{"index.html"}});
    if (!w.ok()) return tivar::err(w.error());
    (void)fw::with_native_webview(*w, [](fw::NativeWebView v) {
      fw::on_navigation_completed(v, [](bool, fw::WebErrorStatus) { load_finished_cb(nullptr, WEBKIT_LOAD_FINISHED, nullptr); });
    });
    exit_when_stdin_closes([app]() { fw::request_exit(app, 0); });
    return tivar::ok_status();
  });
  // Must not return, as the function is declared noreturn; the process ends through the
  // request_exit above.
  fw::run_app(g_app);
}

struct ColdRun {
  double ms = 0;
  double pss_mib = 0;
};

// Starts this binary again as a cold child, times it until its "loaded" line, measures the process
// tree while the child waits on stdin, then lets it go by closing that pipe.
ColdRun cold(const char* self, const std::string& kind) {
  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&fa, from_child[1], 1);
  // The child must not keep the write end of its own stdin, or it would never see end of file and
  // never quit.
  posix_spawn_file_actions_addclose(&fa, to_child[1]);
  posix_spawn_file_actions_addclose(&fa, from_child[0]);
  std::string mode = "--cold-child=" + kind;
  char* argv[] = {const_cast<char*>(self), mode.data(), nullptr};
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, self, &fa, nullptr, argv, environ) != 0) return {};
  close(to_child[0]);
  // With the parent's copy of the write end closed, fgets returns null if the child dies before it
  // reports, instead of waiting forever.
  close(from_child[1]);
  FILE* out = fdopen(from_child[0], "r");
  char line[64] = {0};
  bool loaded = fgets(line, sizeof line, out) != nullptr;
  // Taken before the pause below, so the settling time is not counted.
  auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the processes settle
  long pss = 0;
  auto pids = tivar::bench::process_tree(pid);
  std::string each;
  for (int p : pids) {
    long kb = tivar::bench::pss_kb(p);
    pss += kb;
    std::ifstream comm("/proc/" + std::to_string(p) + "/comm");
    std::string name;
    std::getline(comm, name);
    each += " " + name + "=" + std::to_string(kb / 1024) + "M";
  }
  std::printf("%-9s first page loaded: %s %.0f ms, processes %zu, PSS %.1f MiB (%s)\n", kind.c_str(),
              loaded ? "yes" : "no", ms, pids.size(), pss / 1024.0, each.c_str() + 1);
  // Has to come before waitpid: the child lives until its stdin closes, and the two would wait for
  // each other.
  close(to_child[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  fclose(out);
  return {ms, pss / 1024.0};
}

// Medians, since other work on the machine moves both time and PSS (shared pages are divided
// among every process that maps them).
void cold_report(const char* kind, std::vector<ColdRun> runs) {
  // Takes its own copy to sort and needs at least one value; of the seven rounds it picks index 3,
  // the fourth smallest.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::vector<double> ms, pss;
  for (const auto& r : runs) {
    ms.push_back(r.ms);
    pss.push_back(r.pss_mib);
  }
  std::printf("median %-9s first page loaded %.0f ms, PSS %.1f MiB\n", kind, median(ms), median(pss));
}

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a value the caller has already set. Both must be in place before
  // WebKit starts.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  // 13 is the length of "--cold-child=". cold_child does not return, so nothing below runs in a
  // child.
  if (argc > 1 && std::string(argv[1]).starts_with("--cold-child=")) cold_child(std::string(argv[1]).substr(13));
  if (argc > 1 && std::string(argv[1]) == "--cold") {
    std::vector<ColdRun> framework, bare;
    // The two kinds take turns, so a slow change in the machine's load falls on both.
    for (int round = 0; round < 7; ++round) {
      framework.push_back(cold(argv[0], "framework"));
      bare.push_back(cold(argv[0], "bare"));
    }
    cold_report("framework", framework);
    cold_report("bare", bare);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  g_app = build([](fw::App app) -> tivar::Status<> {
    auto w = fw::build_window(app, fw::WindowSettings{.label = "main", .location = fw::AppPage{"index.html"}});
    if (!w.ok()) return tivar::err(w.error());
    g_fw_window = *w;
    g_bare_view = bare_window(true);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(g_bare_view), "<!doctype html><html><body></body></html>",
                              "http://localhost/");
    // The waits below need a running loop to answer them, so they and the benchmarks get a thread
    // of their own while setup returns.
    std::thread([app]() {
      // Both pages in before measuring.
      for (;;) {
        auto r = fw::evaluate_js_wait(g_fw_window, "return document.readyState");
        if (r.ok() && *r == "complete") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      // An empty string from a failed call also counts as not ready and is tried again.
      while (run_in_bare("return document.readyState") != "complete")
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
      fw::request_exit(app, 0);
    }).detach();
    return tivar::ok_status();
  });
  fw::run_app(g_app);
}
