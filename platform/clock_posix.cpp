/*
 * Reads the system clock, which can jump either way when the time is set.
 */
#include "platform/clock.hpp"

#include <chrono>

namespace tivar::platform {

std::int64_t now_ms() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

}  // namespace tivar::platform
