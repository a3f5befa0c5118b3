// Windows Credential Manager backend: a generic credential whose target name is
// "{account}.{service}" and whose blob is the text in UTF-16 little-endian, no terminator.
#include <windows.h>
#include <wincred.h>

#include <cstring>

#include "platform/credential_store/credential_store.hpp"
#include "platform/os_error.hpp"
#include "platform/wide_text.hpp"

namespace tivar::platform {
namespace {

// Reading, writing and deleting all build the name here; changing its form would leave credentials
// already stored out of reach.
std::wstring target_name(const CredentialAddress& address) { return to_wide(address.account + "." + address.service); }

// Call it straight after the failed call, before another system call can replace the error code.
std::string last_error_text() { return os_error_text(static_cast<int>(GetLastError())); }

}  // namespace

Result<std::optional<std::string>> credential_read(const CredentialAddress& address) {
  PCREDENTIALW credential = nullptr;
  if (!CredReadW(target_name(address).c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
    // A missing credential is a success with an empty optional, so callers can tell it from a
    // failed read.
    if (GetLastError() == ERROR_NOT_FOUND) return std::optional<std::string>{};
    return err(last_error_text());
  }
  DWORD size = credential->CredentialBlobSize;
  std::wstring units(size / 2, L'\0');
  // Kept until after CredFree, so that the error return does not leak the buffer. With 7 bytes,
  // units has room for 3 and nothing is copied.
  bool odd = size % 2 != 0;
  // Little-endian on every Windows machine, so the bytes are the units as they lie.
  if (!odd && size > 0) std::memcpy(units.data(), credential->CredentialBlob, size);
  CredFree(credential);
  if (odd) return err("stored secret is not UTF-16 text: odd number of bytes");
  auto text = from_wide_strict(units);
  if (!text) return err("stored secret is not UTF-16 text: unpaired surrogate");
  return std::optional<std::string>{std::move(*text)};
}

Status<> credential_write(const CredentialAddress& address, std::string_view text, std::string_view label) {
  // The credential structure takes non-const pointers, so each text needs a named buffer that
  // lives until CredWriteW returns.
  std::wstring target = target_name(address);
  std::wstring user = to_wide(address.account);
  std::wstring comment = to_wide(label);
  std::wstring alias;
  std::wstring blob = to_wide(text);
  CREDENTIALW credential{};
  credential.Flags = 0;
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target.data();
  credential.Comment = comment.data();
  // Counted in bytes, not characters, and without the terminator: "abc" gives 6.
  credential.CredentialBlobSize = static_cast<DWORD>(blob.size() * sizeof(wchar_t));
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
  credential.Persist = CRED_PERSIST_ENTERPRISE;
  credential.AttributeCount = 0;
  credential.Attributes = nullptr;
  credential.TargetAlias = alias.data();
  credential.UserName = user.data();
  // With no flags set, an existing credential of the same target and type is overwritten.
  if (!CredWriteW(&credential, 0)) return err(last_error_text());
  return ok_status();
}

Result<bool> credential_delete(const CredentialAddress& address) {
  if (CredDeleteW(target_name(address).c_str(), CRED_TYPE_GENERIC, 0)) return true;
  // Nothing to delete is reported as false, not as an error.
  if (GetLastError() == ERROR_NOT_FOUND) return false;
  return err(last_error_text());
}

}  // namespace tivar::platform
