// When a web view shows its page again after a crash, and when it stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/internal/crash_streak.hpp"

namespace {

using tivar::fw::AfterCrash;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Replays a scripted list of page loads and crashes against one streak and collects the decision
// made after each crash. Times are offsets added to a single start point and passed in, so half a
// minute of history runs without waiting. A load yields no decision, which is why the expected
// lists are shorter than the event lists.
struct Event {
  Clock::duration at;
  enum { up, crash, crash_own } what;  // a successful load; a crash on an address; on own HTML
};

// Each call starts with a fresh streak, so rows do not affect each other. Events are applied in
// list order and must be listed by rising time.
std::vector<AfterCrash> play(const std::vector<Event>& events) {
  tivar::fw::CrashStreak streak;
  const auto start = Clock::now();
  std::vector<AfterCrash> out;
  for (const auto& e : events) {
    if (e.what == Event::up) {
      tivar::fw::note_page_up(streak, start + e.at);
    } else {
      out.push_back(tivar::fw::after_crash(streak, start + e.at, e.what == Event::crash_own));
    }
  }
  return out;
}

TEST(CrashStreak, ThreeReloadsInARowThenTheFallbackOnceItsOwnPageEndsToo) {
  constexpr auto reload = AfterCrash::reload, fall_back = AfterCrash::fall_back, stay = AfterCrash::stay;
  struct Row {
    std::string what;
    std::vector<Event> events;
    std::vector<AfterCrash> want;
  };
  // The reset time is measured from the first load after a crash. Up at 3s and a crash at 33s is
  // 30 seconds and starts a new streak, while a crash at 32s is 29 seconds and becomes the fourth
  // in a row. With a second load at 30s the crash at 33s still reloads; counted from that later
  // load it would be only 3 seconds and fall back. In the third row the crash of the own page
  // gives stay without clearing the count, so the next crash at 16s falls back at once.
  const std::vector<Row> rows = {
      {"crashes right after each reload",
       {{0s, Event::up}, {1s, Event::crash}, {2s, Event::up}, {3s, Event::crash}, {4s, Event::up},
        {5s, Event::crash}, {6s, Event::up}, {7s, Event::crash}},
       {reload, reload, reload, fall_back}},
      {"a crash before any page came up counts as well",
       {{0s, Event::crash}, {1s, Event::crash}, {2s, Event::crash}, {3s, Event::crash}},
       {reload, reload, reload, fall_back}},
      {"the fallback page that ends is left; the address after its retry falls back again",
       {{0s, Event::crash}, {1s, Event::crash}, {2s, Event::crash}, {3s, Event::crash}, {4s, Event::up},
        {5s, Event::crash_own}, {6s, Event::up}, {16s, Event::crash}},
       {reload, reload, reload, fall_back, stay, fall_back}},
      {"a page up for the reset time ends the streak",
       {{0s, Event::crash}, {1s, Event::crash}, {2s, Event::crash}, {3s, Event::up}, {33s, Event::crash},
        {34s, Event::crash}},
       {reload, reload, reload, reload, reload}},
      {"loads after the first do not move the start of the time up",
       {{0s, Event::crash}, {1s, Event::crash}, {2s, Event::crash}, {3s, Event::up}, {30s, Event::up},
        {33s, Event::crash}},
       {reload, reload, reload, reload}},
      {"just short of the reset time the streak goes on",
       {{0s, Event::crash}, {1s, Event::crash}, {2s, Event::crash}, {3s, Event::up}, {32s, Event::crash}},
       {reload, reload, reload, fall_back}},
      {"own HTML within the limit is shown again",
       {{0s, Event::crash_own}, {1s, Event::crash_own}},
       {reload, reload}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(play(row.events), row.want);
  }
}

}  // namespace
