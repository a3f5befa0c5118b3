// The self-updater's hot path: decoding a piece and appending it to the installer file,
// for the piece sizes a page is likely to send.
//
// With --command-memory, the chunk command's own share: from the call's JSON payload to the
// file, the peak above what the call held when it came in, for a chunk of each size (MiB):
//   build/bench/updater_bench --command-memory [MIB...]
// With --shell-memory, inside the e2e sandbox, the real shell: a page sends one chunk of
// each size through the bridge, and the shell's peak memory above its idle size is set
// beside the chunk's text:
//   tests/e2e/sandbox --pages bench/pages -- build/bench/updater_bench --shell-memory [MIB...] [--shell BIN]
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <glib.h>
#include <string>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include "framework/internal/app_state.hpp"
#include "framework/internal/invoke_internal.hpp"
#include "platform/base64.hpp"
#include "src/main/update_commands.hpp"
#include "src/main/updater.hpp"

#ifdef TIVAR_PELK_BIN
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "bench/process_memory.hpp"
#include "tests/fixtures/standin.hpp"

extern char** environ;
#endif

namespace {

const std::filesystem::path kOuterTmp = std::filesystem::temp_directory_path();

std::string piece_text(size_t bytes) {
  std::string raw(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) raw[i] = static_cast<char>((i * 131 + 17) & 0xff);
  gchar* s = g_base64_encode(reinterpret_cast<const guchar*>(raw.data()), raw.size());
  std::string out(s);
  g_free(s);
  return out;
}

void BM_DecodePiece(benchmark::State& state) {
  std::string text = piece_text(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(tivar::platform::decode_base64(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DecodePiece)->Arg(64 << 10)->Arg(1 << 20);

// Decode in place, open for appending, write and close, as each chunk command does. The
// command owns its text; here each round gets a fresh copy outside the timing.
void BM_AppendChunk(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path tmp = kOuterTmp / ("tivar-updater-bench-" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  setenv("TMPDIR", tmp.c_str(), 1);
  tivar::shell::DownloadSlot slot;
  const std::string text = piece_text(static_cast<size_t>(state.range(0)));
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (n++ % 256 == 0) (void)tivar::shell::update_begin(slot, "bench.exe", 0);  // keep the file small
    std::string piece = text;
    state.ResumeTiming();
    benchmark::DoNotOptimize(tivar::shell::update_chunk(slot, std::move(piece)));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  fs::remove_all(tmp);
}
BENCHMARK(BM_AppendChunk)->Arg(64 << 10)->Arg(1 << 20);

// A "Vm...:" line of /proc/PID/status, in KiB.
long status_kb(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  }
  return 0;
}

// Starts the peak (VmHWM) again from the present size.
void reset_peak(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

std::vector<int> sizes_or(const std::vector<std::string>& args, std::vector<int> fallback) {
  std::vector<int> sizes;
  for (const auto& a : args) sizes.push_back(std::atoi(a.c_str()));
  return sizes.empty() ? fallback : sizes;
}

int command_memory(const std::vector<std::string>& args) {
  namespace fs = std::filesystem;
  namespace fw = tivar::fw;
  fs::path tmp = kOuterTmp / ("tivar-updater-bench-" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  setenv("TMPDIR", tmp.c_str(), 1);
  fw::App app{std::make_shared<fw::AppState>()};
  app.s->loop_alive = false;  // no loop here: the progress event goes nowhere
  auto slot = std::make_shared<tivar::shell::DownloadSlot>();
  fw::manage(app, slot);
  for (int mib : sizes_or(args, {16, 128})) {
    (void)tivar::shell::update_begin(*slot, "bench.exe", 0);
    fw::Call call;
    call.command = "tivar_update_chunk";
    call.app = app;
    std::string answer;
    call.reply = fw::make_reply(call.command, [&answer](bool, std::string json) { answer = std::move(json); });
    call.payload = nlohmann::json{{"data", piece_text(static_cast<size_t>(mib) << 20)}};
    double text_mib = std::get<nlohmann::json>(call.payload)["data"].get_ref<const std::string&>().size() / 1048576.0;
    long before_kb = status_kb(::getpid(), "VmRSS");
    reset_peak(::getpid());
    auto start = std::chrono::steady_clock::now();
    tivar::shell::tivar_update_chunk(call);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    long peak_kb = status_kb(::getpid(), "VmHWM");
    double above_mib = static_cast<double>(std::max(0L, peak_kb - before_kb)) / 1024.0;
    std::printf("%d MiB chunk, text %.1f MiB: the command's peak %.0f MiB above the call = %.2fx the text, %lld ms; "
                "answer %s\n",
                mib, text_mib, above_mib, above_mib / text_mib, static_cast<long long>(ms), answer.c_str());
  }
  fs::remove_all(tmp);
  return 0;
}

#ifdef TIVAR_PELK_BIN
namespace sd = tivar::standin;
using namespace std::chrono_literals;

int shell_memory(const std::vector<std::string>& args) {
  std::string shell = TIVAR_PELK_BIN;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--shell" && i + 1 < args.size()) {
      shell = args[++i];
    } else {
      rest.push_back(args[i]);
    }
  }
  const std::vector<int> sizes = sizes_or(rest, {16, 128});
  if (!std::getenv("TIVAR_SANDBOX_TMP")) {
    std::fprintf(stderr, "run this inside the e2e sandbox (tests/e2e/sandbox --pages bench/pages -- ...)\n");
    return 2;
  }
  setenv("TIVAR_SHARED_SIGNIN", "0", 1);
  std::printf("shell: %s\n", shell.c_str());
  for (int mib : sizes) {
    (void)sd::clear_log();
    (void)sd::set_replies({{"GET /chunk-go", {{"status", 404}}}});
    std::string url = "https://app.tivar.ir/app/pelk/chunk?mib=" + std::to_string(mib);
    std::vector<char*> argv = {shell.data(), url.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 1;
    auto ready = sd::wait_for_request("POST", "/__report/ready", 300s);
    if (!ready) {
      std::fprintf(stderr, "%d MiB: the page did not get ready\n", mib);
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      return 1;
    }
    double text_mib = ready->json_body()["length"].get<double>() / (1024 * 1024);
    std::this_thread::sleep_for(1s);  // let the processes settle
    const std::vector<pid_t> tree = tivar::bench::process_tree(pid);
    long idle_kb = status_kb(pid, "VmRSS");
    for (pid_t p : tree) reset_peak(p);
    (void)sd::add_replies({{"GET /chunk-go", {{"status", 200}, {"body", "go"}}}});
    auto done = sd::wait_for_request("POST", "/__report/done", 600s);
    long peak_kb = status_kb(pid, "VmHWM");
    long others_kb = 0;
    for (pid_t p : tree) {
      if (p != pid) others_kb = std::max(others_kb, status_kb(p, "VmHWM"));
    }
    nlohmann::json got = done ? done->json_body() : nlohmann::json{{"err", "no answer"}};
    double above_mib = (peak_kb - idle_kb) / 1024.0;
    std::printf("%d MiB chunk, text %.1f MiB: shell idle %.0f MiB, peak %.0f MiB, %.0f MiB above idle = %.2fx the text; "
                "largest other process peak %.0f MiB; call %s\n",
                mib, text_mib, idle_kb / 1024.0, peak_kb / 1024.0, above_mib, above_mib / text_mib, others_kb / 1024.0,
                got.contains("ms") ? (std::to_string(static_cast<long>(got["ms"].get<double>())) + " ms").c_str()
                                   : got.dump().c_str());
    std::fflush(stdout);
    for (pid_t p : tivar::bench::process_tree(pid)) kill(p, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--command-memory") return command_memory({argv + 2, argv + argc});
#ifdef TIVAR_PELK_BIN
  if (argc > 1 && std::string(argv[1]) == "--shell-memory") return shell_memory({argv + 2, argv + argc});
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
