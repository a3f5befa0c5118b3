/*
 * Adapts label patterns to the wildcard matcher: a compiled glob keeps its matcher for reuse,
 * while the text overload builds one per call.
 */
#include "platform/urlpattern/glob.hpp"

namespace tivar::urlpattern {

Glob compile_glob(std::string_view pattern) { return Glob{std::string(pattern), make_wildcard(pattern)}; }

bool glob_matches(const Glob& glob, std::string_view label) { return wildcard_matches(glob.matcher, label); }

bool glob_matches(std::string_view pattern, std::string_view label) {
  return wildcard_matches(make_wildcard(pattern), label);
}

}  // namespace tivar::urlpattern
