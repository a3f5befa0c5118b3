#include "framework/internal/crash_streak.hpp"

namespace tivar::fw {

void note_page_up(CrashStreak& streak, std::chrono::steady_clock::time_point now) {
  if (!streak.up_since) streak.up_since = now;
}

AfterCrash after_crash(CrashStreak& streak, std::chrono::steady_clock::time_point now, bool showing_own_html) {
  if (streak.up_since && now - *streak.up_since >= kCrashStreakReset) streak.crashes = 0;
  streak.up_since.reset();
  ++streak.crashes;
  if (streak.crashes <= kCrashReloads) return AfterCrash::reload;
  // Past the limit an address gives way to the fallback. A fallback that ends as well is left
  // alone, so that a web process that cannot live at all is not started again and again.
  return showing_own_html ? AfterCrash::stay : AfterCrash::fall_back;
}

}  // namespace tivar::fw
