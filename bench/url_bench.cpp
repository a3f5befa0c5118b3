// URL parsing speed on a fixed corpus: panel and hand-off addresses the shell handles,
// plus every input of the WPT URL cases that parses. Each pass parses the base too, as Node's
// new URL(input, base) does, so that bench/run-url can set the two side by side.
//   url_bench --corpus-out=FILE        writes the corpus as JSON [[input, base|null], ...]
//   url_bench --shell-corpus-out=FILE  the same for the shell's own addresses only
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/url/url.hpp"

namespace {

using nlohmann::json;
namespace url = tivar::url;

struct Entry {
  std::string input;
  std::optional<std::string> base;
};

std::vector<Entry> shell_addresses() {
  const std::string ticket = "tk_9fQ2xLr7VbN3mA8sD1eW6yZ0cH5jK4pT2uR8oI7gF3";
  return {
      {"https://app.tivar.ir/app/pelk?standalone=1&sv=2.4.0.12", std::nullopt},
      {"https://app.tivar.ir/app/pelk?standalone=1&sv=2.4.0.12#lobby", std::nullopt},
      {"HTTPS://APP.tivar.ir:8443/app/pelk/game/1207?lang=fa&room=7", std::nullopt},
      {" https://app.tivar.ir/app/pelk/battle?id=42 ", std::nullopt},
      {"https://app.tivar.ir/api/sso/session?ticket=" + ticket +
           "&next=%2Fapp%2Fpelk%3Fstandalone%3D1%26sv%3D2.4.0.12",
       std::nullopt},
      {"https://app.tivar.ir/api/sso/session?ticket=" + ticket + "&next=%2Fapp%2Fpelk", std::nullopt},
      {"https://web.tivar.ir/launcher?from=pelk", std::nullopt},
      {"https://sub.app.tivar.ir/app/pelk", std::nullopt},
      {"http://app.tivar.ir/app/pelk", std::nullopt},
      {"/app/pelk/profile?tab=items", "https://app.tivar.ir/app/pelk?standalone=1&sv=2.4.0.12"},
      {"https://\xDA\x98\xDB\x8C\xD9\x84\xD9\x88.ir/app", std::nullopt},
  };
}

std::vector<Entry> wpt_inputs() {
  std::vector<Entry> out;
  std::ifstream in(std::string(TIVAR_TESTDATA_DIR) + "/wpt/urltestdata.json");
  if (!in) return out;
  json cases = json::parse(in, nullptr, false);
  if (!cases.is_array()) return out;
  for (const auto& c : cases) {
    if (!c.is_object()) continue;
    Entry e{c["input"].get<std::string>(), std::nullopt};
    if (c.contains("base") && c["base"].is_string()) e.base = c["base"].get<std::string>();
    out.push_back(std::move(e));
  }
  return out;
}

std::size_t parse_one(const Entry& e, bool with_href);

// Only inputs that parse: Node reports a failure by throwing, which is a cost of its
// API rather than of parsing, and would flatter us.
const std::vector<Entry>& corpus() {
  static const std::vector<Entry> all = [] {
    std::vector<Entry> entries;
    for (auto& e : shell_addresses())
      if (parse_one(e, true)) entries.push_back(std::move(e));
    for (auto& e : wpt_inputs())
      if (parse_one(e, true)) entries.push_back(std::move(e));
    return entries;
  }();
  return all;
}

std::size_t parse_one(const Entry& e, bool with_href) {
  std::optional<url::Url> base;
  if (e.base) {
    auto b = url::parse(*e.base);
    if (!b) return 0;
    base = std::move(*b);
  }
  auto parsed = url::parse(e.input, base ? &*base : nullptr);
  if (!parsed) return 0;
  return with_href ? url::href(*parsed).size() : parsed->scheme.size();
}

void run(benchmark::State& state, const std::vector<Entry>& entries, bool with_href) {
  for (auto _ : state) {
    std::size_t sum = 0;
    for (const auto& e : entries) sum += parse_one(e, with_href);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * entries.size()));
  state.counters["ns_per_url"] = benchmark::Counter(static_cast<double>(state.iterations() * entries.size()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Corpus_ParseAndHref(benchmark::State& state) { run(state, corpus(), true); }
void BM_Corpus_Parse(benchmark::State& state) { run(state, corpus(), false); }
void BM_ShellAddresses_ParseAndHref(benchmark::State& state) {
  static const auto entries = shell_addresses();
  run(state, entries, true);
}
BENCHMARK(BM_Corpus_ParseAndHref);
BENCHMARK(BM_Corpus_Parse);
BENCHMARK(BM_ShellAddresses_ParseAndHref);

// A host of 1 MiB: labels of one non-ASCII letter ("\u00E9." repeated), which IDNA
// converts one by one, beside an ASCII host of the same size.
std::string megabyte_host(const std::string& unit) {
  std::string host;
  while (host.size() < (1u << 20)) host += unit;
  return "http://" + host + "/";
}
void BM_MegabyteHost(benchmark::State& state, const std::string& unit) {
  const std::string input = megabyte_host(unit);
  for (auto _ : state) {
    auto parsed = url::parse(input);
    if (!parsed) state.SkipWithError("the host does not parse");
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK_CAPTURE(BM_MegabyteHost, NonAsciiLabels, std::string("\xC3\xA9."))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MegabyteHost, AsciiLabels, std::string("e."))->Unit(benchmark::kMillisecond);

bool write_corpus(const char* path, const std::vector<Entry>& entries) {
  json out = json::array();
  for (const auto& e : entries) out.push_back({e.input, e.base ? json(*e.base) : json(nullptr)});
  std::ofstream file(path);
  file << out.dump();
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--corpus-out=", 13) == 0) {
      return write_corpus(argv[i] + 13, corpus()) ? 0 : 1;
    } else if (std::strncmp(argv[i], "--shell-corpus-out=", 19) == 0) {
      return write_corpus(argv[i] + 19, shell_addresses()) ? 0 : 1;
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
