#include <windows.h>

#include <thread>

#include "platform/handle.hpp"
#include "platform/os_error.hpp"
#include "platform/path.hpp"
#include "platform/wide_text.hpp"
#include "tivar/signin/lock.hpp"
#include "tivar/signin/shared_dir.hpp"

namespace tivar::signin {
namespace {

std::int64_t ticks(const FILETIME& t) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

bool is_stale(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // Gone in the meantime, or unreadable: counts as fresh, the next attempt sees.
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  return lock_is_stale(ticks(data.ftLastWriteTime), ticks(now));
}

}  // namespace

Result<LockGuard, LockError> acquire_lock(const std::string& dir, std::chrono::milliseconds timeout) {
  if (auto made = create_dir_all(dir); !made) {
    return err(LockError{LockError::Kind::io, made.error()});
  }
  std::string path = platform::join_path(dir, kLockFileName);
  std::wstring wpath = platform::to_wide(path);
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    platform::UniqueHandle file(CreateFileW(wpath.c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.is_open()) {
      // The content is informative only.
      (void)platform::write_all(file.get(), std::to_string(GetCurrentProcessId()) + "\n");
      return LockGuard{path, true};
    }
    DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      return err(LockError{LockError::Kind::io, platform::os_error_text(static_cast<int>(code))});
    }

    if (is_stale(wpath)) {
      // Retry at once after a takeover; when the file cannot be deleted, fall through to the
      // time-out test so that the loop still ends.
      if (DeleteFileW(wpath.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) continue;
    }
    if (std::chrono::steady_clock::now() - start >= timeout) {
      return err(LockError{LockError::Kind::timed_out, {}});
    }
    std::this_thread::sleep_for(kLockPoll);
  }
}

void release_lock(LockGuard& guard) {
  if (!guard.held) return;
  DeleteFileW(platform::to_wide(guard.path).c_str());
  guard.held = false;
}

}  // namespace tivar::signin
