#include <windows.h>

#include "platform/temp_dir.hpp"
#include "platform/wide_text.hpp"

namespace tivar::platform {

std::string temp_dir() {
  using GetTempPath2 = DWORD(WINAPI*)(DWORD, LPWSTR);
  // GetTempPath2W exists from Windows 11 and Windows 10 21H2 builds on; older systems have
  // only GetTempPathW.
  static const auto get = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC found = kernel ? GetProcAddress(kernel, "GetTempPath2W") : nullptr;
    return found ? reinterpret_cast<GetTempPath2>(reinterpret_cast<void*>(found)) : &GetTempPathW;
  }();
  wchar_t buffer[MAX_PATH + 1];
  DWORD n = get(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH) return "C:\\Windows\\Temp\\";
  return from_wide_raw(std::wstring_view(buffer, n));
}

}  // namespace tivar::platform
