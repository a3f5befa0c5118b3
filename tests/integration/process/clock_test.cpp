/*
 * Checks now_ms() against the system clock: a reading taken just before is its lower bound, and a
 * fixed floor catches a wrong unit or epoch.
 */
#include "platform/clock.hpp"

#include <chrono>
#include <gtest/gtest.h>

namespace tivar::platform {
namespace {

TEST(NowMs, IsMillisecondsSince1970) {
  auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch()).count();
  auto got = now_ms();
  EXPECT_GE(got, before);
  EXPECT_GT(got, 1'700'000'000'000);  // after 2023
}

}  // namespace
}  // namespace tivar::platform
