// The self-updater's hot path: decoding a piece and appending it to the installer file,
// for the piece sizes a page is likely to send.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <glib.h>
#include <string>
#include <unistd.h>

#include "src/main/updater.hpp"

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
  for (auto _ : state) benchmark::DoNotOptimize(tivar::shell::decode_base64(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DecodePiece)->Arg(64 << 10)->Arg(1 << 20);

// Decode, open for appending, write and close, as each chunk command does.
void BM_AppendChunk(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path tmp = kOuterTmp / ("tivar-updater-bench-" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  setenv("TMPDIR", tmp.c_str(), 1);
  tivar::shell::DownloadSlot slot;
  std::string text = piece_text(static_cast<size_t>(state.range(0)));
  int n = 0;
  for (auto _ : state) {
    if (n++ % 256 == 0) {  // keep the file from growing without bound
      state.PauseTiming();
      (void)tivar::shell::update_begin(slot, "bench.exe", 0);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(tivar::shell::update_chunk(slot, text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  fs::remove_all(tmp);
}
BENCHMARK(BM_AppendChunk)->Arg(64 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
