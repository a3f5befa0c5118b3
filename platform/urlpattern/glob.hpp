// Window and web-view label patterns: the whole label must match; "*" matches any run of
// characters, the empty run included; every other character matches only itself, with
// letter case.
#pragma once

#include <string>
#include <string_view>

#include "platform/urlpattern/wildcard.hpp"

namespace tivar::urlpattern {

struct Glob {
  std::string text;  // as written
  Wildcard matcher;
};

Glob compile_glob(std::string_view pattern);
bool glob_matches(const Glob& glob, std::string_view label);
// For one-off checks; the access tables hold compiled globs.
bool glob_matches(std::string_view pattern, std::string_view label);

}  // namespace tivar::urlpattern
