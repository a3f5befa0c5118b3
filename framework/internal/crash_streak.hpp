// How a web view answers the end of its web process: reload what it showed a few times in a
// row, then fall back once to a page of its own, so that a page that keeps crashing cannot
// make the view spin.
#pragma once

#include <chrono>
#include <optional>

namespace tivar::fw {

// Reloads in a row before the view falls back.
inline constexpr int kCrashReloads = 3;
// A page up this long since its first successful load ends the streak.
inline constexpr std::chrono::seconds kCrashStreakReset{30};

struct CrashStreak {
  int crashes = 0;
  std::optional<std::chrono::steady_clock::time_point> up_since;
};

enum class AfterCrash {
  reload,     // show the same address or document again
  fall_back,  // show the view's fallback page instead of the address
  stay,       // the fallback itself ended: leave the view as it is
};

// A top-level load completed successfully.
void note_page_up(CrashStreak& streak, std::chrono::steady_clock::time_point now);

// The web process ended abnormally while the view showed an address, or a document of its
// own (`showing_own_html`).
AfterCrash after_crash(CrashStreak& streak, std::chrono::steady_clock::time_point now, bool showing_own_html);

}  // namespace tivar::fw
