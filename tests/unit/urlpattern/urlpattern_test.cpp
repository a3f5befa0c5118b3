/*
 * Tests pattern compilation and matching for URLs, and the simpler star globs used on labels. The
 * capability tests compile a pattern string with the capability defaults, split a plain URL into
 * parts and match the two. Other tests look at the text a compiled component prints, which shows
 * how defaults and canonicalisation changed the pattern. The glob test runs each row through both
 * the text and the precompiled form, which must agree.
 */
#include "platform/urlpattern/urlpattern.hpp"

#include <gtest/gtest.h>

#include "platform/urlpattern/glob.hpp"
#include "tests/unit/urlpattern/split_url.hpp"

namespace tivar::urlpattern {
namespace {

// A pattern that does not compile or a URL that split_url refuses is reported as a failure here,
// as well as giving false. Without that, a row expecting no match would pass for the wrong reason.
bool capability_match(std::string_view pattern, std::string_view url) {
  auto compiled = compile(pattern, Defaults::capability);
  EXPECT_TRUE(compiled.ok()) << pattern << ": " << compiled.error();
  auto parts = testing::split_url(url);
  EXPECT_TRUE(parts.has_value()) << url;
  return compiled.ok() && parts && matches(*compiled, *parts);
}

// The port rows rest on split_url clearing a default port: ":443" on https becomes empty and
// matches, while "8443" stays and does not. In the wildcard rows the dot after the star is
// literal, so neither "tivar.ir" nor "eviltivar.ir" matches, yet the star itself may span several
// labels, as in "a.b.c".
TEST(CapabilityPattern, OriginPatternsAdmitEveryPageOfTheirOriginOnly) {
  struct Row {
    const char* pattern;
    const char* url;
    bool match;
  } rows[] = {
      {"https://app.tivar.ir", "https://app.tivar.ir/", true},
      {"https://app.tivar.ir", "https://app.tivar.ir/app/pelk?standalone=1&sv=2.4.0.12#x", true},
      {"https://app.tivar.ir", "https://app.tivar.ir:443/", true},
      {"https://app.tivar.ir", "https://user:pw@app.tivar.ir/", true},
      {"https://app.tivar.ir", "https://app.tivar.ir:8443/", false},
      {"https://app.tivar.ir", "http://app.tivar.ir/", false},
      {"https://app.tivar.ir", "https://web.tivar.ir/", false},
      {"https://app.tivar.ir", "https://app.tivar.ir.evil.example/", false},
      {"https://app.tivar.ir/", "https://app.tivar.ir/any/path", true},  // "/" counts as no path
      {"https://app.tivar.ir/app/*", "https://app.tivar.ir/app/pelk", true},
      {"https://app.tivar.ir/app/*", "https://app.tivar.ir/api/x", false},
      {"https://*.tivar.ir", "https://a.tivar.ir/", true},
      {"https://*.tivar.ir", "https://a.b.c.tivar.ir/x?y#z", true},
      {"https://*.tivar.ir", "https://tivar.ir/", false},
      {"https://*.tivar.ir", "https://eviltivar.ir/", false},
      {"https://*.tivar.ir", "https://a.tivar.ir.example/", false},
      {"https://*.tivar.ir", "http://a.tivar.ir/", false},
      {"HTTPS://APP.Tivar.IR", "https://app.tivar.ir/", true},  // literal parts are canonicalised
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " vs " + row.url);
    EXPECT_EQ(capability_match(row.pattern, row.url), row.match);
  }
}

// The same string is compiled twice. Its path is "/" and its query and fragment are present but
// empty; the Standard keeps these as literals, while the capability defaults turn all three into
// "*", which is why an origin pattern admits every page.
TEST(CapabilityPattern, DefaultsDifferFromTheStandardOnlyForEmptyOrSlashParts) {
  auto standard = compile("https://app.tivar.ir/?#");
  ASSERT_TRUE(standard.ok()) << standard.error();
  EXPECT_EQ(standard->pathname.pattern, "/");
  EXPECT_EQ(standard->search.pattern, "");
  EXPECT_EQ(standard->hash.pattern, "");
  auto capability = compile("https://app.tivar.ir/?#", Defaults::capability);
  ASSERT_TRUE(capability.ok()) << capability.error();
  for (const Component* c : {&capability->pathname, &capability->search, &capability->hash}) EXPECT_EQ(c->pattern, "*");
  // The port and the user information keep the Standard's reading of a constructor string.
  EXPECT_EQ(capability->port.pattern, "");
  EXPECT_EQ(capability->username.pattern, "*");
  EXPECT_EQ(capability->password.pattern, "*");
}

// The refused forms include named and regular expression groups, braces, modifiers, adjacent
// stars, IPv6 hosts, non-ASCII hosts, dot segments, a trailing backslash and strings without a
// scheme. Each must give an error, not a pattern that matches something else.
TEST(CapabilityPattern, SyntaxOutsideTheSubsetIsRefusedNotGuessed) {
  for (const char* pattern : {"https://:sub.tivar.ir", "https://(a|b).tivar.ir", "https://{www.}?tivar.ir",
                              "https://*?.tivar.ir", "https://**.tivar.ir", "https://[::1]", "https://caf\xC3\xA9.ir",
                              "https://a.tivar.ir/x+", "https://a.tivar.ir/a/../b", "app.tivar.ir", "/app", "",
                              "https://a.tivar.ir\\"}) {
    SCOPED_TRACE(pattern);
    EXPECT_FALSE(compile(pattern, Defaults::capability).ok());
  }
}

TEST(UrlPatternText, WildcardsLeftSideBySidePrintAsTheStandardPrintsThem) {
  // Tabs and newlines canonicalise to nothing, so the wildcards around them meet.
  struct Row {
    PatternInit init;
    const char* printed;
    // Points at the component a row is about, so that one loop can check different members of
    // CompiledPattern.
    const Component CompiledPattern::*component;
  } rows[] = {
      {{.pathname = "/a*\t*b"}, "/a*(.*)b", &CompiledPattern::pathname},
      {{.protocol = "h*\n*\r*s"}, "h*(.*)(.*)s", &CompiledPattern::protocol},
      {{.hostname = "*\t*.tivar.ir"}, "*(.*).tivar.ir", &CompiledPattern::hostname},
  };
  // A star printed straight after another would read back as a modifier, so each later wildcard is
  // printed as (.*). In "h*\n*\r*s" the first stays "*" and the next two become "(.*)(.*)".
  for (const auto& row : rows) {
    SCOPED_TRACE(row.printed);
    auto compiled = compile(row.init);
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    // The outer parentheses are needed because .* binds more loosely than the member access after
    // it.
    EXPECT_EQ(((*compiled).*row.component).pattern, row.printed);
  }
  auto path = compile(PatternInit{.pathname = "/a*\t*b"});
  ASSERT_TRUE(path.ok());
  // "/ab" matches only if both wildcards may be empty; "/a" fails below because the literal b is
  // still required.
  for (const char* p : {"/ab", "/axyb"}) EXPECT_TRUE(wildcard_matches(path->pathname.matcher, p)) << p;
  EXPECT_FALSE(wildcard_matches(path->pathname.matcher, "/a"));
}

// Matching is case-sensitive and a star may take nothing, so "private-*" accepts "private-" but
// not "private", which lacks the hyphen. Literals cannot share characters: "a*a" needs two, so "a"
// fails. In "acb" the b comes after the only c, so "a*b*c" finds no c to end on.
TEST(LabelGlob, MatchesTheWholeLabelWithStarAsAnyRun) {
  struct Row {
    const char* pattern;
    const char* label;
    bool match;
  } rows[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "", false},
      {"private-*", "private-", true},
      {"private-*", "private-x-y", true},
      {"private-*", "private", false},
      {"private-*", "xprivate-1", false},
      {"tivar-battle-*", "tivar-battle", false},
      {"tivar-battle-*", "tivar-BATTLE-1", false},
      {"*", "", true},
      {"a*b*c", "abc", true},
      {"a*b*c", "a-b-b-c", true},
      {"a*b*c", "acb", false},
      {"a*a", "a", false},
      {"*-*", "--", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " vs " + row.label);
    EXPECT_EQ(glob_matches(row.pattern, row.label), row.match);
    EXPECT_EQ(glob_matches(compile_glob(row.pattern), row.label), row.match);
  }
}

}  // namespace
}  // namespace tivar::urlpattern
