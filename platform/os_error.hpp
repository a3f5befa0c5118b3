// The failure text of a system operation: "{message} (os error {code})".
#pragma once

#include <string>

namespace tivar::platform {

std::string os_error_text(int code);

inline constexpr const char* kProgramNotFound = "program not found";
inline constexpr const char* kWriteZero = "failed to write whole buffer";

}  // namespace tivar::platform
