// The page initialisation script, compiled in from page_init_script.js with the platform's
// domain written in by the build. Windows add it behind their prefix, unchanged.
#pragma once

#include <string_view>

namespace tivar::shell {

std::string_view page_init_script();

}  // namespace tivar::shell
