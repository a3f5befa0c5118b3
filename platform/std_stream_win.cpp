#include <windows.h>

#include "platform/handle.hpp"
#include "platform/std_stream.hpp"

namespace tivar::platform {

void write_stderr(std::string_view bytes) {
  // The handle, not the C runtime's descriptor 2: that one is in text mode and would turn
  // each line feed into a carriage return and a line feed.
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  (void)write_all(err, bytes);
}

}  // namespace tivar::platform
