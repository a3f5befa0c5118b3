/*
 * Holds the staleness rule and the ownership of a held lock, whose file has at most one guard
 * answering for it.
 */
#include "tivar/signin/lock.hpp"

namespace tivar::signin {

bool lock_is_stale(std::int64_t written, std::int64_t now) {
  constexpr std::int64_t kStaleTicks = std::chrono::duration_cast<std::chrono::nanoseconds>(kStaleAfter).count() / 100;
  // A file time ahead of the clock counts as fresh.
  if (written > now) return false;
  return now - written > kStaleTicks;
}

LockGuard::LockGuard(LockGuard&& other) noexcept : path(std::move(other.path)), held(other.held) {
  other.held = false;
}

LockGuard& LockGuard::operator=(LockGuard&& other) noexcept {
  if (this != &other) {
    // Gives up the lock held so far first; overwriting path would leave its file behind.
    release_lock(*this);
    path = std::move(other.path);
    held = other.held;
    other.held = false;
  }
  return *this;
}

LockGuard::~LockGuard() { release_lock(*this); }

}  // namespace tivar::signin
