// Stands in for a downloaded installer: appends the arguments it was given, each in
// brackets, as one line to the file named like itself with ".log" added.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/wide_text.hpp"

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::string line;
  for (int i = 1; i < argc; ++i) line += "[" + tivar::platform::from_wide(argv[i]) + "]";
  line += "\n";
  LocalFree(argv);
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring log = std::wstring(self, n) + L".log";
  HANDLE f = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(f);
  return 0;
}
