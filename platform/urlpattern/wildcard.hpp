// Literal text with "*" wildcards, matched against a whole text. The common core of the
// window-label globs and of the URL pattern components the capability uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tivar::urlpattern {

struct Wildcard {
  // The text split at each "*": one piece means no wildcard at all.
  std::vector<std::string> pieces;
};

Wildcard make_wildcard(std::string_view pattern);

// "*" matches any run of bytes, the empty run included; everything else matches itself.
bool wildcard_matches(const Wildcard& w, std::string_view text);

}  // namespace tivar::urlpattern
