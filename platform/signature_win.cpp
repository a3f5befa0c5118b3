#include <windows.h>
#include <softpub.h>
#include <wintrust.h>

#include <cstdio>

#include "platform/signature.hpp"
#include "platform/wide_text.hpp"

namespace tivar::platform {

Status<> verify_code_signature(const std::string& path, const SignatureTrust&) {
  // The system's own Authenticode check decides, against the system's trust stores; it also
  // knows which kinds of file can carry a signature at all.
  std::wstring wpath = to_wide(path);
  WINTRUST_FILE_INFO file{};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = wpath.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;  // no checks beyond the system's revocation policy
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  if (status == ERROR_SUCCESS) return ok_status();
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
  return err(std::string("signature did not verify (") + code + ")");
}

}  // namespace tivar::platform
