#include "tivar/signin/lock.hpp"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/fd.hpp"
#include "platform/os_error.hpp"
#include "tivar/signin/shared_dir.hpp"

namespace tivar::signin {
namespace {

// Times in 100-nanosecond units, the resolution the other apps compare at.
std::int64_t ticks(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 10'000'000 + t.tv_nsec / 100;
}

enum class Staleness { fresh, stale };

Staleness check_staleness(const std::string& path) {
  struct stat st {};
  // Gone in the meantime, or unreadable: counts as fresh, the next attempt sees.
  // The entry itself: a link left behind ages and is removed like a file.
  if (::lstat(path.c_str(), &st) != 0) return Staleness::fresh;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return lock_is_stale(ticks(st.st_mtim), ticks(now)) ? Staleness::stale : Staleness::fresh;
}

}  // namespace

Result<LockGuard, LockError> acquire_lock(const std::string& dir, std::chrono::milliseconds timeout) {
  if (auto made = create_dir_all(dir); !made) {
    return err(LockError{LockError::Kind::io, made.error()});
  }
  std::string path = dir + "/" + kLockFileName;
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.is_open()) {
      // The content is informative only.
      (void)platform::write_all(fd.get(), std::to_string(::getpid()) + "\n");
      return LockGuard{path, true};
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST) return err(LockError{LockError::Kind::io, platform::os_error_text(errno)});

    if (check_staleness(path) == Staleness::stale) {
      // Retry at once after a takeover; when the file cannot be deleted, fall through to the
      // time-out test so that the loop still ends.
      if (::unlink(path.c_str()) == 0 || errno == ENOENT) continue;
    }
    if (std::chrono::steady_clock::now() - start >= timeout) {
      return err(LockError{LockError::Kind::timed_out, {}});
    }
    std::this_thread::sleep_for(kLockPoll);
  }
}

void release_lock(LockGuard& guard) {
  if (!guard.held) return;
  ::unlink(guard.path.c_str());
  guard.held = false;
}

}  // namespace tivar::signin
