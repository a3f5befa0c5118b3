/*
 * Reads and changes the environment through the wide Windows calls, converting UTF-8 names and
 * values on the way.
 */
#include <windows.h>

#include "platform/env.hpp"
#include "platform/os_error.hpp"
#include "platform/wide_text.hpp"

namespace tivar::platform {

std::optional<std::string> env_raw(const std::string& name) {
  std::wstring wname = to_wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
    // A variable set to nothing also returns 0, so the last error is cleared first to tell it from
    // an absent one.
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return from_wide_raw(value);
    }
    // A value of 300 characters returns 301 here and 300 on the next round. The loop checks again
    // because the value may have grown in between.
    value.resize(n);  // n counts the terminator when the buffer was too small
  }
}

Status<> env_set(const std::string& name, const std::string& value) {
  if (!SetEnvironmentVariableW(to_wide(name).c_str(), to_wide(value).c_str()))
    return err(os_error_text(static_cast<int>(GetLastError())));
  return ok_status();
}

Status<> env_unset(const std::string& name) {
  if (!SetEnvironmentVariableW(to_wide(name).c_str(), nullptr) && GetLastError() != ERROR_ENVVAR_NOT_FOUND)
    return err(os_error_text(static_cast<int>(GetLastError())));
  return ok_status();
}

}  // namespace tivar::platform
