// Where the web process extension lives: next to the executable when installed, else in the
// build tree it was built in.
#pragma once

#include <string>

#include "platform/result.hpp"

namespace tivar::fw {

Result<std::string> web_extension_dir();

}  // namespace tivar::fw
