// The URL Pattern Standard's constructor-string parser, for the supported subset.
#pragma once

#include <string_view>

#include "platform/result.hpp"

namespace tivar::urlpattern {

struct PatternInit;  // urlpattern.hpp

// Splits a constructor string into components. Errors for a relative string (there is no base
// URL here) and for syntax outside the supported subset.
Result<PatternInit> parse_constructor_string(std::string_view input);

}  // namespace tivar::urlpattern
