// Node's URL as a second oracle: a few thousand generated inputs, parsed by one node
// process, must give the same href or the same failure as our parser.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/process.hpp"
#include "platform/url/url.hpp"

namespace {

using nlohmann::json;
namespace url = tivar::url;

// Builds seeded random URL strings, most of them paired with a base, and hands the whole list to
// node as one JSON file. Node's answers come back as an array in the same order, so results are
// matched by index alone. Each pair is then parsed here too, and the two hrefs are compared, with
// an empty optional standing for a failed parse on either side. A mismatch is tried against a
// table of known differences, and only one that no entry explains fails the test.
struct Pair {
  std::string input;
  // Empty means the input is parsed with no base at all; it travels to node as JSON null.
  std::optional<std::string> base;
};

// Seeded mixes of the characters the parser branches on; all valid UTF-8, since the
// inputs travel to node as JSON text.
std::vector<Pair> generate_pairs(int count) {
  // Each non-ASCII piece is a complete UTF-8 sequence, so joining pieces in any order stays valid.
  // Half a sequence would make the JSON dump throw.
  const char* const pieces[] = {
      "http:", "https:", "file:", "ws:", "ftp:", "blob:", "a:", "sc:", "HTTP:", "//", "/", "\\", "%",
      "%2e", "%2E", "%41", "%zz", "%00", ".", "..", ":", "@", "[", "]", "?", "#", "::", ":80", ":0",
      ":65536", "0x", "0", "1", "08", "255", "256", "4294967295", "C|", "c:", " ", "\t", "\n", "\x01",
      "\x1f", "\x7f", "^", "|", "<", "'", "\"", "`", "{", "}", "xn--", "xn--zca", "example", "EXAMPLE",
      "localhost", "::ffff:", "1.2.3.4", "0x7f.1", "ff::", "\xC3\xA9", "\xC3\x9F", "\xCF\x82",
      "\xD9\xBE", "\xE2\x80\x8D", "\xE2\x80\x8C", "\xC2\xAD", "\xEF\xBC\x8E", "\xE3\x80\x82",
      "\xEF\xBC\x85", "\xF0\x9F\x98\x80", "\xC2\xA0",
  };
  // The null entry leaves about one pair in six without a base. The mailto entry is the one base
  // with an opaque path, which a known difference below relies on.
  const char* const bases[] = {
      nullptr, "https://user:pw@example.org:8080/a/b/c?q#f", "file:///C:/dir/file", "sc://host/p/q",
      "mailto:someone", "http://[::1]/x/",
  };
  std::mt19937 rng(4242);  // fixed seed: a difference reproduces
  std::vector<Pair> pairs;
  for (int i = 0; i < count; ++i) {
    Pair p;
    // One to ten pieces, drawn with repetition. Plain remainders of mt19937 give the same inputs
    // with every standard library, which uniform_int_distribution would not. Adding or removing a
    // piece or a base changes the generated inputs.
    int parts = 1 + static_cast<int>(rng() % 10);
    for (int k = 0; k < parts; ++k) p.input += pieces[rng() % std::size(pieces)];
    if (const char* b = bases[rng() % std::size(bases)]) p.base = b;
    pairs.push_back(std::move(p));
  }
  return pairs;
}

// A base that does not parse counts as a failure of the whole pair, even if the input is absolute.
// The parsed base stays in a local optional because the second parse takes a pointer to it.
std::optional<std::string> ours(const Pair& p) {
  std::optional<url::Url> base;
  if (p.base) {
    auto parsed = url::parse(*p.base);
    if (!parsed) return std::nullopt;
    base = std::move(*parsed);
  }
  auto parsed = url::parse(p.input, base ? &*base : nullptr);
  if (!parsed) return std::nullopt;
  return url::href(*parsed);
}

using Href = std::optional<std::string>;

bool equal_with_caret_unescaped(const Href& ours, const Href& node) {
  if (!ours || !node) return false;
  std::string relaxed = *ours;
  for (std::size_t at; (at = relaxed.find("%5E")) != std::string::npos;) relaxed.replace(at, 3, "^");
  return relaxed == *node;
}

// Replaces only the three characters of "%20", so the '#' or '?' after it stays: "sc:a%20#b"
// becomes "sc:a #b". An escaped space anywhere else is left alone and still counts as a
// difference.
bool equal_with_opaque_space_unescaped(const Href& ours, const Href& node) {
  if (!ours || !node) return false;
  std::string relaxed = *ours;
  for (const char* from : {"%20#", "%20?"})
    for (std::size_t at; (at = relaxed.find(from)) != std::string::npos;) relaxed.replace(at, 3, " ");
  return relaxed == *node;
}

// Parses the href again to get at its host and looks for a label that starts with "xn--". In
// "a.xn--b" the match at 2 follows a dot and counts; in "axn--b" the match at 1 does not.
bool has_ascii_xn_label(const Href& href) {
  if (!href) return false;
  auto parsed = url::parse(*href);
  if (!parsed || !parsed->host) return false;
  const std::string& host = *parsed->host;
  for (std::size_t at = host.find("xn--"); at != std::string::npos; at = host.find("xn--", at + 1))
    if (at == 0 || host[at - 1] == '.') return true;
  return false;
}

// Where node (Node 20's URL) differs from the current Standard, which the WPT data
// follows and our parser with it.
struct KnownDifference {
  const char* reason;
  // Called only when the two results differ. The entries are lambdas without captures, which
  // convert to this plain pointer.
  bool (*applies)(const Pair& pair, const Href& ours, const Href& node);
};
// The first entry that applies takes the count. An entry should test both results as narrowly as
// it can, since whatever it accepts no longer fails the test.
const KnownDifference kKnownDifferences[] = {
    {"node leaves '^' in paths unescaped, as the Standard did before '^' joined the path set",
     [](const Pair& pair, const Href& ours, const Href& node) {
       return pair.input.find('^') != std::string::npos && equal_with_caret_unescaped(ours, node);
     }},
    {"node resolves a relative input with a later '#' against an opaque-path base; the no "
     "scheme state fails it, as only a leading '#' may follow such a base",
     [](const Pair& pair, const Href& ours, const Href& node) {
       // rfind with position 0 is a prefix test. Only the direction where we fail and node
       // succeeds is accepted.
       return pair.base && pair.base->rfind("mailto:", 0) == 0 && !ours && node &&
              pair.input.find('#') != std::string::npos;
     }},
    {"node keeps a space before '?' or '#' in an opaque path; the Standard now escapes it so "
     "that the path keeps its trailing space",
     [](const Pair&, const Href& ours, const Href& node) { return equal_with_opaque_space_unescaped(ours, node); }},
    {"node checks an ASCII \"xn--\" label as Punycode; the Standard now only lowercases an ASCII domain",
     [](const Pair&, const Href& ours, const Href& node) { return !node && has_ascii_xn_label(ours); }},
};

TEST(UrlDifferential, GeneratedInputsMatchNode) {
  if (!tivar::platform::find_program("node")) GTEST_SKIP() << "node is not installed";
  const auto pairs = generate_pairs(4000);

  // A writable array, because mkdtemp replaces the X's in place.
  char dir_template[] = "/tmp/tivar-url-diff-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string file = std::string(dir_template) + "/pairs.json";
  {
    json data = json::array();
    // The two values become an inner array, [input, base or null].
    for (const auto& p : pairs) data.push_back({p.input, p.base ? json(*p.base) : json(nullptr)});
    // The temporary stream closes at the end of this statement, so the file is complete before
    // node starts.
    std::ofstream(file) << data.dump();
  }
  auto run = tivar::platform::run_process({.program = "node",
                                           .args = {TIVAR_SOURCE_DIR "/tests/integration/url_differential/node_url.js", file},
                                           .stdin_mode = tivar::platform::Input::null_device,
                                           .stdout_mode = tivar::platform::Output::capture,
                                           .stderr_mode = tivar::platform::Output::capture});
  // Cleanup comes before the assertions, which return from the test when they fail. The file has
  // to go first, as rmdir removes only an empty directory.
  unlink(file.c_str());
  rmdir(dir_template);
  ASSERT_TRUE(run) << run.error();
  ASSERT_EQ(run->exit_code, 0) << run->err;
  // With exceptions off, bad output gives a discarded value, for which is_array is false; the next
  // check then shows the start of what node printed.
  json theirs = json::parse(run->out, nullptr, false);
  ASSERT_TRUE(theirs.is_array() && theirs.size() == pairs.size()) << run->out.substr(0, 200);

  int equal = 0, failures = 0;
  int known_count[std::size(kKnownDifferences)] = {};
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    std::optional<std::string> node_href;
    if (!theirs[i].is_null()) node_href = theirs[i].get<std::string>();
    auto our_href = ours(pairs[i]);
    // Two empty optionals compare equal, so a failure on both sides is agreement.
    if (our_href == node_href) {
      ++equal;
      failures += our_href ? 0 : 1;
      continue;
    }
    bool known = false;
    for (std::size_t k = 0; k < std::size(kKnownDifferences) && !known; ++k) {
      known = kKnownDifferences[k].applies(pairs[i], our_href, node_href);
      if (known) ++known_count[k];
    }
    if (known) continue;
    // Does not end the test, so one run lists every unexplained difference. Dumping as JSON makes
    // control characters in the input visible.
    ADD_FAILURE() << "input " << json(pairs[i].input).dump() << " base "
                  << (pairs[i].base ? json(*pairs[i].base).dump() : "null") << ": ours "
                  << (our_href ? json(*our_href).dump() : "failure") << ", node "
                  << (node_href ? json(*node_href).dump() : "failure");
  }
  std::printf("%zu inputs: %d the same (%d of them failures)\n", pairs.size(), equal, failures);
  for (std::size_t k = 0; k < std::size(kKnownDifferences); ++k)
    std::printf("  %d known: %s\n", known_count[k], kKnownDifferences[k].reason);
}

}  // namespace
