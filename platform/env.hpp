// The process environment as raw bytes: no decoding, no trimming.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace tivar::platform {

// The variable's value, or nothing when it is absent (present but empty is "").
std::optional<std::string> env_raw(const std::string& name);

// Sets (or replaces) a variable; the error is the system's failure text.
Status<> env_set(const std::string& name, const std::string& value);

// Removes a variable; absent is success.
Status<> env_unset(const std::string& name);

}  // namespace tivar::platform
