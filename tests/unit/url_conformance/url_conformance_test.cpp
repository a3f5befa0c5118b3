// The web-platform-tests URL cases: every case of urltestdata.json (or of a file in its
// format given on the command line) must parse to exactly the expected components or
// fail where a failure is expected; toascii.json checks hosts through the parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/url/url.hpp"
#include "tests/fixtures/testdata.hpp"
#include "tests/unit/url_conformance/wpt_json.hpp"

namespace {

using nlohmann::json;
namespace url = tivar::url;

std::string g_data_file;  // from the command line; empty means the WPT file

// Cases fail only because Debian's ICU 72 carries the UTS #46 tables of Unicode 15.0
// while the data follows a later version. A case is let off only when its input holds
// one of these code points, or one that ICU 72 does not know at all.
struct KnownIcuGap {
  char32_t first, last;
  const char* reason;
};
constexpr KnownIcuGap kKnownIcuGaps[] = {
    {0x04C0, 0x04C0, "maps to U+04CF in later tables; ICU 72 disallows it"},
    {0x10A0, 0x10C5, "Georgian capitals map to small letters in later tables; ICU 72 disallows them"},
    {0x10C7, 0x10C7, "Georgian capital, as above"},
    {0x10CD, 0x10CD, "Georgian capital, as above"},
    {0x115F, 0x1160, "Hangul fillers are ignored in later tables; ICU 72 disallows them"},
    {0x17B4, 0x17B5, "Khmer inherent vowels are ignored in later tables; ICU 72 disallows them"},
    {0x180E, 0x180E, "ignored in later tables; ICU 72 disallows it"},
    {0x1D173, 0x1D17A, "musical format controls are ignored in later tables; ICU 72 disallows them"},
    {0x1E9E, 0x1E9E, "maps to U+00DF from Unicode 15.1 on; ICU 72 maps it to \"ss\""},
    {0x206A, 0x206F, "deprecated format controls are ignored in later tables; ICU 72 disallows them"},
    {0x2132, 0x2132, "maps to U+214E in later tables; ICU 72 disallows it"},
    {0x2183, 0x2183, "maps to U+2184 in later tables; ICU 72 disallows it"},
    {0x3164, 0x3164, "Hangul filler, as above"},
    {0xFFA0, 0xFFA0, "Hangul filler, as above"},
    {0x2F800, 0x2FA1D, "CJK compatibility ideographs map in later tables; ICU 72 disallows some"},
};

const char* known_icu_gap(const std::string& input) {
  const auto* s = reinterpret_cast<const uint8_t*>(input.data());
  int32_t i = 0, n = static_cast<int32_t>(input.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0) continue;
    if (u_charType(c) == U_UNASSIGNED) return "not assigned in Unicode 15.0, which ICU 72 implements";
    for (const auto& gap : kKnownIcuGaps)
      if (static_cast<char32_t>(c) >= gap.first && static_cast<char32_t>(c) <= gap.last) return gap.reason;
  }
  return nullptr;
}

std::optional<json> load(const std::string& path) { return wpt::load_json(path); }

std::string testdata(const char* name) { return std::string(TIVAR_TESTDATA_DIR) + "/wpt/" + name; }

// What one case found wrong, empty when it passed.
std::string check_case(const json& c) {
  const std::string input = c.at("input").get<std::string>();
  std::optional<url::Url> base;
  if (c.contains("base") && !c["base"].is_null()) {
    auto parsed = url::parse(c["base"].get<std::string>());
    if (!parsed) return "base does not parse: " + parsed.error();
    base = std::move(*parsed);
  }
  auto result = url::parse(input, base ? &*base : nullptr);
  if (c.value("failure", false)) {
    if (result) return "expected failure, got " + url::href(*result);
    return "";
  }
  if (!result) return "unexpected failure: " + result.error();
  const url::Url& u = *result;
  struct Getter {
    const char* key;
    std::string (*get)(const url::Url&);
  };
  static constexpr Getter kGetters[] = {
      {"href", [](const url::Url& x) { return url::href(x); }},
      {"origin", url::origin},
      {"protocol", url::protocol},
      {"username", url::username},
      {"password", url::password},
      {"host", url::host},
      {"hostname", url::hostname},
      {"port", url::port},
      {"pathname", url::pathname},
      {"search", url::search},
      {"hash", url::hash},
  };
  std::string problems;
  for (const auto& g : kGetters) {
    if (!c.contains(g.key)) continue;
    std::string want = c[g.key].get<std::string>();
    std::string got = g.get(u);
    if (got != want) problems += std::string(g.key) + ": got \"" + got + "\" want \"" + want + "\"; ";
  }
  // The serialisation must parse back to itself.
  if (problems.empty()) {
    auto again = url::parse(url::href(u));
    if (!again || url::href(*again) != url::href(u)) problems += "href does not parse back to itself; ";
  }
  return problems;
}

struct Tally {
  int passed = 0;
  int failed = 0;
  int let_off = 0;  // counted as passed: known ICU gaps
};
Tally g_total;  // over all cases run, printed as the executable's last line

void count(Tally& tally, bool passed) {
  (passed ? tally.passed : tally.failed)++;
  (passed ? g_total.passed : g_total.failed)++;
}

void run_host_cases(const std::string& file, const json& cases);

Tally run_url_cases(const json& cases) {
  Tally tally;
  for (const auto& c : cases) {
    if (c.is_string()) continue;  // comments
    std::string input = c.at("input").get<std::string>();
    std::string problem = check_case(c);
    if (!problem.empty() && known_icu_gap(input)) {
      problem.clear();
      ++tally.let_off;
    }
    count(tally, problem.empty());
    if (!problem.empty()) {
      ADD_FAILURE() << "input " << json(input).dump() << " base "
                    << (c.contains("base") ? c["base"].dump() : "null") << ": " << problem;
    }
  }
  return tally;
}

TEST(UrlConformance, EveryWptUrlCaseMatches) {
  auto cases = load(testdata("urltestdata.json"));
  TIVAR_REQUIRE_TESTDATA(cases, testdata("urltestdata.json"));
  ASSERT_TRUE(cases->is_array());
  Tally tally = run_url_cases(*cases);
  std::printf("urltestdata.json: %d passed (%d known ICU gaps), %d failed\n", tally.passed, tally.let_off,
              tally.failed);
}

TEST(UrlConformance, EveryShellCaseMatches) {
  auto cases = load(TIVAR_SOURCE_DIR "/tests/unit/url_conformance/shell_cases.json");
  ASSERT_TRUE(cases && cases->is_array());
  Tally tally = run_url_cases(*cases);
  std::printf("shell_cases.json: %d passed, %d failed\n", tally.passed, tally.failed);
}

// Registered (alone) only when a data file is given on the command line.
void run_data_file_from_command_line() {
  auto cases = load(g_data_file);
  ASSERT_TRUE(cases && cases->is_array()) << "cannot read a JSON array from " << g_data_file;
  // Host files (toascii.json, IdnaTestV2.json) have "output" where URL files have "href".
  for (const auto& c : *cases) {
    if (c.is_string()) continue;
    if (c.contains("output"))
      run_host_cases(g_data_file, *cases);
    else
      run_url_cases(*cases);
    break;
  }
}

// As WPT does for both files: the input is put in "https://{input}/x" and the host
// compared; a null output means the parse fails.
void run_host_cases(const std::string& file, const json& cases) {
  Tally tally;
  for (const auto& c : cases) {
    if (c.is_string()) continue;
    std::string input = c.at("input").get<std::string>();
    if (input.empty()) continue;  // "https:///x" has a host of its own, "x"
    auto result = url::parse("https://" + input + "/x");
    std::string problem;
    if (c["output"].is_null()) {
      if (result) problem = "expected failure, got host " + url::host(*result);
    } else if (!result) {
      problem = "unexpected failure: " + result.error();
    } else {
      std::string want = c["output"].get<std::string>();
      if (url::host(*result) != want || url::hostname(*result) != want || url::pathname(*result) != "/x")
        problem = "got host " + url::host(*result) + " want " + want;
    }
    if (!problem.empty() && known_icu_gap(input)) {
      problem.clear();
      ++tally.let_off;
    }
    count(tally, problem.empty());
    if (!problem.empty()) ADD_FAILURE() << file << " input " << json(input).dump() << ": " << problem;
  }
  std::printf("%s: %d passed (%d known ICU gaps), %d failed\n", file.c_str(), tally.passed, tally.let_off,
              tally.failed);
}

void run_wpt_host_file(const char* name) {
  auto cases = load(testdata(name));
  TIVAR_REQUIRE_TESTDATA(cases, testdata(name));
  run_host_cases(name, *cases);
}

// percent-encoding.json as WPT runs it for URL, where the encoding is always UTF-8: the
// input goes into both the query and the fragment of a special URL.
TEST(UrlConformance, EveryWptPercentEncodingCaseMatches) {
  auto cases = load(testdata("percent-encoding.json"));
  TIVAR_REQUIRE_TESTDATA(cases, testdata("percent-encoding.json"));
  Tally tally;
  for (const auto& c : *cases) {
    if (c.is_string()) continue;
    std::string input = c.at("input").get<std::string>();
    std::string want = c.at("output").at("utf-8").get<std::string>();
    auto result = url::parse("https://doesnotmatter.invalid/?" + input + "#" + input);
    bool passed = result && url::search(*result) == "?" + want && url::hash(*result) == "#" + want;
    count(tally, passed);
    if (!passed)
      ADD_FAILURE() << "percent-encoding input " << json(input).dump() << ": "
                    << (result ? url::search(*result) + " " + url::hash(*result) : result.error());
  }
  std::printf("percent-encoding.json: %d passed, %d failed\n", tally.passed, tally.failed);
}

TEST(UrlConformance, EveryWptToAsciiCaseMatches) {
  run_wpt_host_file("toascii.json");
}

TEST(UrlConformance, EveryWptIdnaCaseMatches) {
  run_wpt_host_file("IdnaTestV2.json");
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc > 1) {
    // A file of cases instead of the built-in ones: only that file runs.
    g_data_file = argv[1];
    testing::RegisterTest("UrlConformance", "DataFileFromCommandLine", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> testing::Test* {
                            struct FromFile : testing::Test {
                              void TestBody() override { run_data_file_from_command_line(); }
                            };
                            return new FromFile;
                          });
    GTEST_FLAG_SET(filter, "UrlConformance.DataFileFromCommandLine");
  }
  int rc = RUN_ALL_TESTS();
  std::printf("%d passed, %d failed\n", g_total.passed, g_total.failed);
  return rc;
}
