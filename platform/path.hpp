// File-system paths as UTF-8 text, joined with the system's separator.
#pragma once

#include <string>
#include <string_view>

namespace tivar::platform {

// dir, the separator unless dir already ends in one ("/" here, "\" or "/" on Windows), name.
std::string join_path(std::string dir, std::string_view name);

}  // namespace tivar::platform
