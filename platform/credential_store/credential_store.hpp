// The OS credential store, narrowed to what the shared sign-in needs: one text secret per
// (service, account) address. Exactly one backend is compiled per platform: the Secret
// Service (libsecret) here, the Windows Credential Manager beside it on Windows.
//
// Every call returns within a few seconds, also when the store stalls; only an unlock prompt
// that the store shows the user may hold a call longer, and that wait is bounded too (the
// figures are the backend's). A store that cannot be reached, does not answer in time, or
// keeps the entry locked is an error, never "no entry".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace tivar::platform {

struct CredentialAddress {
  std::string service;
  std::string account;
};

// Readers take in at most this many bytes of a secret: the UTF-8 form of the longest text the
// store is written with (1,280 UTF-16 code units of at most 3 bytes each). A longer secret is
// returned cut to its first kCredentialReadLimit + 1 bytes, unchecked, so that the caller sees
// it is too long without holding all of it.
inline constexpr std::size_t kCredentialReadLimit = 3840;

// The stored text, none when there is no entry. A stored secret that is not valid text
// (not UTF-8 here, not UTF-16 on Windows) is an error, like a store that cannot be reached;
// a NUL is a character like any other.
// Error texts are the store's own and must not be shown or logged: they may name the entry.
Result<std::optional<std::string>> credential_read(const CredentialAddress& address);

// Creates the entry or replaces the existing one. The text is stored as it is.
Status<> credential_write(const CredentialAddress& address, std::string_view text, std::string_view label);

// True when an entry was removed, false when there was none.
Result<bool> credential_delete(const CredentialAddress& address);

}  // namespace tivar::platform
