/*
 * Converts the Windows system time, counted in 100 ns ticks, to Unix milliseconds.
 */
#include <windows.h>

#include "platform/clock.hpp"

namespace tivar::platform {

std::int64_t now_ms() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  std::uint64_t ticks = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  constexpr std::uint64_t kUnixEpoch = 116'444'736'000'000'000ull;  // 1970-01-01 in 100 ns since 1601
  // Tested before subtracting, since the unsigned difference would wrap.
  if (ticks < kUnixEpoch) return 0;
  return static_cast<std::int64_t>((ticks - kUnixEpoch) / 10'000);
}

}  // namespace tivar::platform
