// The OS credential store, narrowed to what the shared sign-in needs: one text secret per
// (service, account) address. Exactly one backend is compiled per platform: the Secret
// Service (libsecret) here, the Windows Credential Manager beside it on Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace tivar::platform {

struct CredentialAddress {
  std::string service;
  std::string account;
};

// The stored text, none when there is no entry. A stored secret that is not valid text
// (not UTF-8 here, not UTF-16 on Windows) is an error, like a store that cannot be reached.
// Error texts are the store's own and must not be shown or logged: they may name the entry.
Result<std::optional<std::string>> credential_read(const CredentialAddress& address);

// Creates the entry or replaces the existing one. The text is stored as it is.
Status<> credential_write(const CredentialAddress& address, std::string_view text, std::string_view label);

// True when an entry was removed, false when there was none.
Result<bool> credential_delete(const CredentialAddress& address);

}  // namespace tivar::platform
