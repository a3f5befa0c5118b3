// The web-platform-tests URL Pattern cases that fall inside the subset the access tables use.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/urlpattern/urlpattern.hpp"
#include "tests/fixtures/testdata.hpp"
#include "tests/unit/urlpattern/split_url.hpp"

namespace tivar::urlpattern {
namespace {

using nlohmann::json;

constexpr const char* kComponents[] = {"protocol", "username", "password", "hostname",
                                      "port",     "pathname", "search",   "hash"};

// Selection rule: the pattern is one constructor string, or one dictionary of components
// (no base URL, no options), ASCII only, and outside backslash escapes it has no group "("
// ")" "{" "}", no IPv6 bracket, no "+", no named group (":" before a name character) and no
// modifier after a wildcard, and no "." or ".." path segment (the parser would resolve it).
bool plain_pattern_text(const std::string& s) {
  for (std::string dots : {"/.", "/.."})
    if (s.find(dots + "/") != std::string::npos || s.ends_with(dots)) return false;
  auto name_start = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    if (c == '\\') {
      ++i;
      continue;
    }
    if (std::string_view("(){}[]+").find(c) != std::string_view::npos) return false;
    if (c == ':' && i + 1 < s.size() && name_start(s[i + 1])) return false;
    if (c == '*' && i + 1 < s.size() && std::string_view("?*+").find(s[i + 1]) != std::string_view::npos) return false;
  }
  return true;
}

bool in_subset(const json& test) {
  if (!test.is_object() || !test.contains("pattern")) return false;
  const json& p = test["pattern"];
  if (!p.is_array() || p.size() != 1) return false;
  if (p[0].is_string()) return plain_pattern_text(p[0]);
  if (!p[0].is_object()) return false;
  for (const auto& [key, value] : p[0].items()) {
    if (std::find(std::begin(kComponents), std::end(kComponents), key) == std::end(kComponents)) return false;
    if (!value.is_string() || !plain_pattern_text(value)) return false;
  }
  return true;
}

PatternInit init_from(const json& dict) {
  PatternInit init;
  std::optional<std::string>* slots[] = {&init.protocol, &init.username, &init.password, &init.hostname,
                                         &init.port,     &init.pathname, &init.search,   &init.hash};
  for (size_t i = 0; i < 8; ++i)
    if (dict.contains(kComponents[i])) *slots[i] = dict[kComponents[i]].get<std::string>();
  return init;
}

Result<CompiledPattern> compile_case(const json& pattern) {
  if (pattern.is_string()) return compile(pattern.get<std::string>());
  return compile(init_from(pattern));
}

std::optional<UrlParts> input_parts(const json& input) {
  if (input.is_string()) return testing::split_url(input.get<std::string>());
  if (!input.is_object() || input.contains("baseURL")) return std::nullopt;
  auto parts = url_parts_from_init(init_from(input));
  if (!parts) return std::nullopt;
  return *parts;
}

// The data holds a lone surrogate escape on purpose, which the JSON reader refuses; it becomes
// U+FFFD, which keeps that case outside the subset as before.
std::string without_lone_surrogates(std::string text) {
  auto surrogate = [&](size_t i, char lo, char hi) {
    return i + 6 <= text.size() && text.compare(i, 2, "\\u") == 0 && (text[i + 2] == 'd' || text[i + 2] == 'D') &&
           std::tolower(static_cast<unsigned char>(text[i + 3])) >= lo &&
           std::tolower(static_cast<unsigned char>(text[i + 3])) <= hi;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      ++i;
    } else if (surrogate(i, '8', 'b')) {
      if (surrogate(i + 6, 'c', 'f'))
        i += 11;
      else
        text.replace(i, 6, "\\ufffd");
    } else if (surrogate(i, 'c', 'f')) {
      text.replace(i, 6, "\\ufffd");
    }
  }
  return text;
}

TEST(UrlPatternWpt, CasesInsideTheSupportedSubsetBehaveAsTheStandardSays) {
  const std::string path = std::string(TIVAR_TESTDATA_DIR) + "/wpt/urlpatterntestdata.json";
  std::ifstream in(path);
  TIVAR_REQUIRE_TESTDATA(in, path);
  json all = json::parse(without_lone_surrogates({std::istreambuf_iterator<char>(in), {}}));
  int selected = 0, inputs_checked = 0;
  for (const json& test : all) {
    if (!in_subset(test)) continue;
    ++selected;
    SCOPED_TRACE(test["pattern"][0].dump());
    auto compiled = compile_case(test["pattern"][0]);
    if (test["expected_obj"] == "error") {
      EXPECT_FALSE(compiled.ok());
      continue;
    }
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    const json expected = test.value("expected_obj", json::object());
    const json empty = test.value("exactly_empty_components", json::array());
    const std::pair<const char*, const Component*> components[] = {
        {"protocol", &compiled->protocol}, {"username", &compiled->username}, {"password", &compiled->password},
        {"hostname", &compiled->hostname}, {"port", &compiled->port},         {"pathname", &compiled->pathname},
        {"search", &compiled->search},     {"hash", &compiled->hash}};
    for (auto [name, component] : components) {
      // As the WPT harness reads a case: a component the expected object leaves out is empty
      // when listed so, else the pattern dictionary's own text, else "*".
      const json& pattern = test["pattern"][0];
      std::string want = "*";
      if (expected.contains(name))
        want = expected[name];
      else if (std::find(empty.begin(), empty.end(), name) != empty.end())
        want = "";
      else if (pattern.is_object() && !pattern.value(name, "").empty())
        want = pattern[name];
      EXPECT_EQ(component->pattern, want) << name;
    }
    const json inputs = test.value("inputs", json::array());
    if (inputs.size() != 1 || test["expected_match"] == "error") continue;
    auto parts = input_parts(inputs[0]);
    if (!parts) continue;  // needs a full URL parser
    ++inputs_checked;
    EXPECT_EQ(matches(*compiled, *parts), !test["expected_match"].is_null()) << inputs[0].dump();
  }
  std::printf("URL Pattern WPT: %d cases in the subset, %d inputs matched\n", selected, inputs_checked);
}

}  // namespace
}  // namespace tivar::urlpattern
