// URL patterns as the access tables use them: a constructor string such as
// "https://app.example.com" or "https://*.example.com", compiled once and matched against the
// components of a page's URL. Only the part of the URL Pattern Standard those patterns need is
// supported: literal text and "*" wildcards (escapes included). Named groups, regular-expression
// groups, "{}" groupings, modifiers, IPv6 hosts and non-ASCII text are refused with an error
// rather than matched in a way that could differ from a browser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"
#include "platform/urlpattern/constructor_string.hpp"
#include "platform/urlpattern/wildcard.hpp"

namespace tivar::urlpattern {

// A URL's components as its parser serialises them. The page URL of every check arrives like
// this, so matching needs no URL parser of its own.
struct UrlParts {
  std::string protocol;  // without ':'
  std::string username;
  std::string password;
  std::string hostname;
  std::string port;  // "" when the scheme's default
  std::string pathname;
  std::string search;  // without '?'
  std::string hash;    // without '#'
};

// The components a constructor string names; an absent one means "not given".
struct PatternInit {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash;
};

struct Component {
  std::string pattern;  // the component's pattern text as the Standard prints it
  Wildcard matcher;
};

struct CompiledPattern {
  Component protocol, username, password, hostname, port, pathname, search, hash;
};

enum class Defaults {
  standard,  // absent components become "*"
  // The access tables' rule on top: a pathname that is absent, empty or "/" and a search or
  // hash that is absent or empty become "*", so an origin pattern admits every page of it.
  capability,
};

void apply_capability_defaults(PatternInit& init);

Result<CompiledPattern> compile(const PatternInit& init);
Result<CompiledPattern> compile(std::string_view constructor_string, Defaults defaults = Defaults::standard);

// Every component must match whole; letter case counts.
bool matches(const CompiledPattern& pattern, const UrlParts& url);

// The components of a URL given piece by piece (the Standard's dictionary input): each present
// component canonicalised as the URL parser would, absent ones empty.
Result<UrlParts> url_parts_from_init(const PatternInit& init);

}  // namespace tivar::urlpattern
