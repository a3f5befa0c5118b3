// device.lock: the cross-process mutex of the shared sign-in. Holding it is the right to
// change the shared record and the sign-out stamp. Advisory: it binds only code that follows
// the same protocol, which every desktop app of the platform does.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/result.hpp"

namespace tivar::signin {

// Released (the file deleted) when the holder drops it, on every path.
struct LockGuard {
  std::string path;
  bool held = false;

  LockGuard() = default;
  LockGuard(std::string p, bool h) : path(std::move(p)), held(h) {}
  LockGuard(LockGuard&& other) noexcept;
  LockGuard& operator=(LockGuard&& other) noexcept;
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;
  ~LockGuard();
};

struct LockError {
  enum class Kind { timed_out, io } kind;
  std::string text;  // the system's failure text for io; never shown to anyone
};

// A lock file older than this (by its last-write time) belongs to a holder that died.
inline constexpr std::chrono::seconds kStaleAfter{20};
inline constexpr std::chrono::milliseconds kLockPoll{40};

// Last-write and current time in 100-ns units: stale only when strictly more than 20 s apart;
// a file dated in the future is never stale.
bool lock_is_stale(std::int64_t written, std::int64_t now);

Result<LockGuard, LockError> acquire_lock(const std::string& dir, std::chrono::milliseconds timeout);

// Deletes the file by path when held; a failure (already gone) is ignored. Idempotent.
void release_lock(LockGuard& guard);

}  // namespace tivar::signin
