/*
 * Closes handles and writes whole buffers through WriteFile.
 */
#include "platform/handle.hpp"

#include "platform/os_error.hpp"

namespace tivar::platform {

void UniqueHandle::reset(HANDLE h) {
  // is_open rules out both null and INVALID_HANDLE_VALUE.
  if (is_open()) CloseHandle(h_);
  h_ = h;
}

Status<> write_all(HANDLE h, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    if (!WriteFile(h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr)) {
      return err(os_error_text(static_cast<int>(GetLastError())));
    }
    if (n == 0) return err(kWriteZero);
    // Of 10 bytes with 4 taken, the next round offers the remaining 6.
    done += n;
  }
  return ok_status();
}

}  // namespace tivar::platform
