/*
 * Turns a Windows error code into the system's message, trimmed and followed by the code.
 */
#include <windows.h>

#include "platform/os_error.hpp"
#include "platform/wide_text.hpp"

namespace tivar::platform {

std::string os_error_text(int code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring_view text(buffer ? buffer : L"", buffer ? n : 0);
  // System messages usually end in a line break, which would separate the message from its code.
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\n' || text.back() == L'\r' || text.back() == L'\t'))
    text.remove_suffix(1);
  // Converted before LocalFree, because text only views the allocated buffer.
  std::string message = text.empty() ? "unknown error" : from_wide(text);
  if (buffer) LocalFree(buffer);
  return message + " (os error " + std::to_string(code) + ")";
}

}  // namespace tivar::platform
