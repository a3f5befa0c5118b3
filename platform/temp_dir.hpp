#pragma once

#include <string>

namespace tivar::platform {

// TMPDIR when set and not empty, else "/tmp".
std::string temp_dir();

}  // namespace tivar::platform
