#pragma once

#include <string>

namespace tivar::platform {

// The user's temporary directory: TMPDIR when set and not empty, else "/tmp"; on Windows
// GetTempPath2W where the system has it, else GetTempPathW (with its trailing "\").
std::string temp_dir();

}  // namespace tivar::platform
