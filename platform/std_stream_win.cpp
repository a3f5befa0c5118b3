#include <windows.h>

#include "platform/std_stream.hpp"

namespace tivar::platform {

void write_stderr(std::string_view bytes) {
  // The handle, not the C runtime's descriptor 2: that one is in text mode and would turn
  // each line feed into a carriage return and a line feed.
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    if (!WriteFile(err, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr) || n == 0) return;
    done += n;
  }
}

}  // namespace tivar::platform
