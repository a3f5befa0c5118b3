#include "platform/os_error.hpp"

#include <cstring>
#include <string_view>

namespace tivar::platform {

std::string os_error_text(int code) {
  char buf[256];
  // The GNU strerror_r may return a static string instead of filling buf.
  const char* msg = strerror_r(code, buf, sizeof buf);
  std::string_view text = msg;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t'))
    text.remove_suffix(1);
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

}  // namespace tivar::platform
