#pragma once

#include <cstdint>

namespace tivar::platform {

// Milliseconds since 1970-01-01 00:00 UTC; 0 when the clock stands before 1970.
std::int64_t now_ms();

}  // namespace tivar::platform
